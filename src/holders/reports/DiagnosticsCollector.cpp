/*
 * Assembles a support report from the account, connection, settings and device objects and from
 * the tail of the log. collect fills in the facts and log lines first, then waits for heldSecrets
 * to gather the values to blank out, and returns the scrubbed report. The text helpers set stored
 * preferences beside the state last reported, so that a reader can compare them. The collector
 * holds references to the objects it asks, so they must outlive it and any collection still under
 * way.
 */
#include "DiagnosticsCollector.h"

#include "account/AccountController.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "Profile.h"
#include "device/DeviceIdentifierManager.h"
#include "device/SettingsStore.h"
#include "diagnostics/LogRecorder.h"
#include "diagnostics/SecretScrubber.h"

#include <QDir>
#include <QGuiApplication>
#include <QSysInfo>

namespace {

QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

/** "on", "off", or why the stored value cannot be read. */
QString preferenceText(const Outcome<bool> &preference)
{
    if (!preference.ok())
        return QStringLiteral("unreadable (") + preference.error() + u')';
    return preference.value() ? QStringLiteral("on") : QStringLiteral("off");
}

} // namespace

DiagnosticsCollector::DiagnosticsCollector(AccountController &account, ConnectSwitch &connectSwitch,
                                           ConnectionController &connection, SettingsStore &settings,
                                           DeviceIdentifierManager &devices, QString version)
    : m_account(account),
      m_switch(connectSwitch),
      m_connection(connection),
      m_settings(settings),
      m_devices(devices),
      m_version(std::move(version))
{
}

QCoro::Task<DiagnosticsReport> DiagnosticsCollector::collect()
{
    const QString logFolder = LogRecorder::folder();
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    DiagnosticsReport report;
    // Two Qt versions are listed because they can differ: qVersion names the library loaded at run
    // time, QT_VERSION_STR the one the program was compiled against.
    report.facts = {
        {QStringLiteral("App version"), m_version},
        {QStringLiteral("Qt"), QStringLiteral("%1 (built with %2)").arg(QLatin1String(qVersion()), QLatin1String(QT_VERSION_STR))},
        {QStringLiteral("System"), QStringLiteral("%1, kernel %2").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion())},
        {QStringLiteral("Desktop"), desktop.isEmpty() ? QStringLiteral("not named") : desktop},
        {QStringLiteral("Platform"), QGuiApplication::platformName()},
        {QStringLiteral("Tunnel"), tunnelText()},
        {QStringLiteral("System proxy"), systemProxyText()},
        {QStringLiteral("Full-device mode"), fullDeviceText()},
        {QStringLiteral("Signed in"), yesNo(m_account.signedIn())},
        {QStringLiteral("Log file"), logFolder.isEmpty() ? QStringLiteral("not kept") : logFolder},
    };
    // Without a log folder the report still goes out, with no log lines and with "not kept" among
    // its facts.
    if (!logFolder.isEmpty())
        report.logLines = RotatingLogFile::lastLines(logFolder, logLineCount);
    // The unscrubbed report stays local to this coroutine; only the result of scrubbed is handed
    // to the caller.
    auto gathering = heldSecrets();
    const SecretScrubber secrets = co_await gathering;
    co_return report.scrubbed(secrets);
}

QString DiagnosticsCollector::tunnelText() const
{
    const Address server = m_connection.tunnelServer();
    // A named server reads like "Berlin, DE (ip:port)"; without a name the country code stands
    // alone before the bracket.
    const QString where = server.isAutomatic()
        ? QStringLiteral("FAST")
        : QStringLiteral("%1 (%2:%3)")
              .arg(server.name ? *server.name + QStringLiteral(", ") + server.countryCode : server.countryCode, server.ip)
              .arg(server.port);
    // There is no default case, so a compiler can warn when ConnectState gains a value. Until it
    // gets a case, such a value would read as disconnected.
    switch (m_switch.state()) {
    case ConnectState::Connected:
        return QStringLiteral("connected to ") + where;
    case ConnectState::Connecting:
        return QStringLiteral("connecting to ") + where;
    case ConnectState::Disconnected:
        break;
    }
    return QStringLiteral("disconnected (server: %1)").arg(where);
}

QString DiagnosticsCollector::systemProxyText() const
{
    // An empty optional means that no state was reported, which is kept apart from a reported
    // "no".
    const auto set = m_switch.systemProxySet();
    return QStringLiteral("preference %1; set by the tunnel service: %2")
        .arg(preferenceText(m_settings.systemProxyEnabled()), set ? yesNo(*set) : QStringLiteral("not reported"));
}

QString DiagnosticsCollector::fullDeviceText() const
{
    // The first two values are stored preferences, and either may be unreadable. The last two come
    // from the switch, so "on" beside "no" shows a mode that is wanted but not reported as active.
    return QStringLiteral("preference %1, kill switch %2; last reported: whole device %3, internet blocked %4")
        .arg(preferenceText(m_settings.fullDeviceEnabled()), preferenceText(m_settings.killSwitchEnabled()),
             yesNo(m_switch.fullDevice()), yesNo(m_switch.blocking()));
}

// Gathers the values from settings, device identifier, account profile, connection and built-in
// keys. The marker given with each value tells the reader of the report what kind of text stood
// there, and all device identifiers share one marker.
QCoro::Task<SecretScrubber> DiagnosticsCollector::heldSecrets()
{
    SecretScrubber secrets;
    const QString device = QStringLiteral("[device-id]");
    auto readingToken = m_settings.token();
    secrets.add(co_await readingToken, QStringLiteral("[token]"));
    auto identifying = m_devices.deviceIdentifier();
    // A failed lookup leaves out this one identifier and does not stop the report.
    if (const auto identifier = co_await identifying; identifier.ok())
        secrets.add(identifier.value(), device);
    // Two checks are needed: the read itself can fail, and a successful read can still hold no
    // UUID.
    if (const auto uuid = m_settings.deviceUuid(); uuid.ok() && uuid.value())
        secrets.add(*uuid.value(), device);
    if (const auto &profile = m_account.profile()) {
        secrets.add(profile->email.value_or(QString()), QStringLiteral("[email]"));
        secrets.add(profile->name.value_or(QString()), QStringLiteral("[name]"));
        // The subscription can list several bound devices, so their identifiers are added as well
        // as this device's own.
        for (const BoundDevice &bound : profile->subscriptionList.value_or(QList<BoundDevice>())) {
            secrets.add(bound.uid, device);
            secrets.add(bound.deviceUuid.value_or(QString()), device);
        }
    }
    const QStringList configuration = m_connection.configurationSecrets();
    for (const QString &value : configuration)
        secrets.add(value, QStringLiteral("[configuration]"));
    const Profile &profile = Profile::builtIn();
    // These keys belong to the built-in profile, not to the account, so they are added whether or
    // not somebody is signed in.
    for (const QString &key : {profile.requestSalt, profile.codeKey, profile.signKey})
        secrets.add(key, QStringLiteral("[key]"));
    // The user's own name often is the name of the home folder.
    secrets.add(QDir::homePath(), QStringLiteral("~"));
    co_return secrets;
}
