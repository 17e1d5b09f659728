/*
 * Reads and writes KDE's proxy settings by running KDE's command line tools, once for each key and
 * with a time limit. The first run that fails ends the whole read or write with an error. A key
 * missing from the file is told apart from an empty one by a marker passed as the default, and is
 * put back by deleting it. Running applications are told of a change only after all keys are
 * written.
 */
#include "KdeProxyBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString configFile = QStringLiteral("kioslaverc");
const QString proxyGroup = QStringLiteral("Proxy Settings");
/** What kreadconfig prints for a key that is not in the file: no proxy setting looks like this. */
const QString absentMarker = QStringLiteral("\x01tarnwick-absent\x01");
// The limit holds for a single run. A read of the six keys from proxyValues can block for close to
// 30 seconds when each run ends just before its limit.
constexpr int toolTimeLimitMs = 5000;

// The part that reading and writing share; callers append the default, the value or the delete
// option.
QStringList keyArguments(const std::string &key)
{
    return {QStringLiteral("--file"), configFile, QStringLiteral("--group"), proxyGroup, QStringLiteral("--key"), QString::fromStdString(key)};
}

/** KDE writes a proxy as the scheme and host, a space, and the port. */
std::string proxyAddress(const char *scheme, std::uint16_t port)
{
    return std::string(scheme) + "://127.0.0.1 " + std::to_string(port);
}

} // namespace

std::optional<KdeProxyBackend> KdeProxyBackend::find()
{
    // Both tools must be of the same version: with only kreadconfig6 installed, the search goes on
    // to the pair of version 5.
    for (const QString &version : {QStringLiteral("6"), QStringLiteral("5")}) {
        const QString readTool = QStandardPaths::findExecutable(QStringLiteral("kreadconfig") + version);
        const QString writeTool = QStandardPaths::findExecutable(QStringLiteral("kwriteconfig") + version);
        if (!readTool.isEmpty() && !writeTool.isEmpty())
            return KdeProxyBackend(readTool, writeTool);
    }
    return std::nullopt;
}

KdeProxyBackend::KdeProxyBackend(QString readTool, QString writeTool) : m_readTool(std::move(readTool)), m_writeTool(std::move(writeTool))
{
}

ProxyValues KdeProxyBackend::proxyValues(LocalProxyPorts ports) const
{
    // The destinations are joined with bare commas, so a and b give "a,b".
    std::string ignored;
    for (const std::string &destination : localDestinations())
        ignored += (ignored.empty() ? "" : ",") + destination;
    // The HTTPS entry uses the "http" scheme and port as well, because it names the same local
    // proxy for another kind of traffic.
    return {
        {"ProxyType", "1"}, // manual
        {"httpProxy", proxyAddress("http", ports.http)},
        {"httpsProxy", proxyAddress("http", ports.http)},
        {"socksProxy", proxyAddress("socks", ports.socks)},
        {"NoProxyFor", ignored},
        {"ReversedException", "false"},
    };
}

std::string KdeProxyBackend::checkValue(const std::string &key, const std::string &value) const
{
    // KDE's proxy types: none, manual, configuration script, detected, environment, system.
    static const std::vector<std::string> proxyTypes{"0", "1", "2", "3", "4", "5"};
    static const std::vector<std::string> booleans{"true", "false"};
    // Two keys have a fixed list of choices, so a ProxyType of "7" is refused. Values of other
    // keys only have to pass isPlainText.
    const std::vector<std::string> *choices = key == "ProxyType" ? &proxyTypes : key == "ReversedException" ? &booleans : nullptr;
    const bool fits = choices ? std::find(choices->begin(), choices->end(), value) != choices->end() : isPlainText(value);
    return fits ? std::string() : "Not a value of " + key + ": " + value;
}

std::optional<QByteArray> KdeProxyBackend::run(const QString &tool, const QStringList &arguments, std::string &error) const
{
    QProcess process;
    process.start(tool, arguments);
    // The wait also fails when the tool could not be started. A crash is tested separately because
    // the exit code means nothing then.
    if (!process.waitForFinished(toolTimeLimitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Matters after a timeout, when the tool is still running.
        process.kill();
        error = QFileInfo(tool).fileName().toStdString() + " failed: " + process.readAllStandardError().trimmed().toStdString();
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

std::optional<ProxyValues> KdeProxyBackend::read(const std::vector<std::string> &keys, std::string &error)
{
    ProxyValues values;
    for (const std::string &key : keys) {
        // The marker comes back in place of a value when the key is absent, where an empty output
        // would look like an empty setting.
        const auto output = run(m_readTool, keyArguments(key) << QStringLiteral("--default") << absentMarker, error);
        if (!output)
            return std::nullopt;
        QString value = QString::fromUtf8(*output);
        // The tool ends its output with a line break. Just one is cut, so the rest of the value
        // stays as stored, and without the cut the marker would never match.
        if (value.endsWith(QLatin1Char('\n')))
            value.chop(1);
        values[key] = value == absentMarker ? std::nullopt : std::optional(value.toStdString());
    }
    return values;
}

std::string KdeProxyBackend::write(const ProxyValues &values)
{
    std::string error;
    for (const auto &[key, value] : values) {
        QStringList arguments = keyArguments(key);
        // The "--" ends the options, so a value that begins with a dash is not taken for one. No
        // value deletes the key, which brings back the state that read reports as absent.
        if (value)
            arguments << QStringLiteral("--") << QString::fromStdString(*value);
        else
            arguments << QStringLiteral("--delete");
        // Keys written before the failure stay changed; the caller has to undo them.
        if (!run(m_writeTool, arguments, error))
            return error;
    }
    // Running KDE applications read kioslaverc again on this signal; without a session bus there
    // is nobody to tell.
    QDBusMessage reparse = QDBusMessage::createSignal(QStringLiteral("/KIO/Scheduler"), QStringLiteral("org.kde.KIO.Scheduler"),
                                                      QStringLiteral("reparseSlaveConfiguration"));
    reparse << QString();
    QDBusConnection::sessionBus().send(reparse);
    return {};
}
