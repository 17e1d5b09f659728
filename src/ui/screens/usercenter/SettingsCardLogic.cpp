/*
 * Passes three tunnel switches through to the settings store and keeps no copy, so a setter emits
 * nothing itself: the interface hears of a change through the store's tunnelPreferencesChanged.
 */
#include "SettingsCardLogic.h"

#include "Registry.h"
#include "device/SettingsStore.h"

SettingsCardLogic::SettingsCardLogic(QObject *parent)
    : QObject(parent), m_settings(Registry::instance().get<SettingsStore>())
{
    connect(&m_settings, &SettingsStore::tunnelPreferencesChanged, this, &SettingsCardLogic::preferencesChanged);
}

bool SettingsCardLogic::systemProxy() const
{
    // A preference without a stored value reads as on here and for killSwitch, but as off for
    // fullDevice.
    return m_settings.systemProxyEnabled().value_or(true);
}

void SettingsCardLogic::setSystemProxy(bool enabled)
{
    m_settings.setSystemProxyEnabled(enabled);
}

bool SettingsCardLogic::fullDevice() const
{
    return m_settings.fullDeviceEnabled().value_or(false);
}

void SettingsCardLogic::setFullDevice(bool enabled)
{
    m_settings.setFullDeviceEnabled(enabled);
}

bool SettingsCardLogic::killSwitch() const
{
    return m_settings.killSwitchEnabled().value_or(true);
}

void SettingsCardLogic::setKillSwitch(bool enabled)
{
    m_settings.setKillSwitchEnabled(enabled);
}
