#pragma once

#include "ColorSchemeSource.h"

#include <QDBusConnection>
#include <QDBusMessage>

/**
 * @brief The colour scheme on a freedesktop session: the settings portal's
 * "org.freedesktop.appearance" "color-scheme", read once at start and then followed through the
 * portal's SettingChanged signal. No bus, no portal or an unexpected answer leaves it light.
 */
class PortalColorScheme final : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit PortalColorScheme(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void start() override;

    /** Whether a "color-scheme" value (as the portal sends it, wrapped or not) asks for dark: 1. */
    static bool prefersDark(const QVariant &value);

private Q_SLOTS:
    /** The portal's SettingChanged signal: group, key and value. */
    void settingChanged(const QDBusMessage &signal);

private:
    QDBusConnection m_bus;
};
