#pragma once

#include "diagnostics/DiagnosticsReport.h"

#include <QCoro/QCoroTask>
#include <QString>

class AccountController;
class ConnectionController;
class ConnectSwitch;
class DeviceIdentifierManager;
class SecretScrubber;
class SettingsStore;

/**
 * @brief Gathers the diagnostics report for support: versions, system and desktop, the
 * tunnel's state as the client knows it, the system proxy, full-device mode and its kill switch,
 * and the newest lines of the log, with every secret the client holds (and anything shaped like
 * one) blanked out.
 */
class DiagnosticsCollector
{
public:
    DiagnosticsCollector(AccountController &account, ConnectSwitch &connectSwitch, ConnectionController &connection,
                         SettingsStore &settings, DeviceIdentifierManager &devices, QString version);

    /** The report, scrubbed. */
    QCoro::Task<DiagnosticsReport> collect();

    static constexpr int logLineCount = 100;

private:
    /** Every secret the client holds right now, each with its marker. */
    QCoro::Task<SecretScrubber> heldSecrets();
    QString tunnelText() const;
    QString systemProxyText() const;
    QString fullDeviceText() const;

    AccountController &m_account;
    ConnectSwitch &m_switch;
    ConnectionController &m_connection;
    SettingsStore &m_settings;
    DeviceIdentifierManager &m_devices;
    QString m_version;
};
