/*
 * Creates, writes and reads the tunnel configuration, a text of nine "name: value" lines in fixed
 * order. signedFor derives the code from server, device and one key, then the sign from that code,
 * the time and a second key. toText writes the lines and fromText takes them back, refusing the
 * first deviation it finds. Reading checks only the form of code and sign; it does not recompute
 * them, as it has no keys.
 */
#include "TunnelConfig.h"

#include "Delays.h"
#include "HostName.h"
#include "Md5.h"
#include "Profile.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The order here is the order of the lines, and the positions are used as indices in toText and
// fromText; all three must change together.
constexpr int fieldCount = 9;
const char *const fieldNames[fieldCount] = {"socks_port", "http_port", "remote_ip", "remote_port", "device_id",
                                            "code", "time", "sign", "smart_proxy"};

// Nothing is escaped; fromText refuses a value that itself contains a quotation mark.
QString quoted(const QString &value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// At most five digits reach toInt, so it cannot overflow: 65535 passes, 70000 matches the form but
// fails the limit, and "080" fails for its leading zero.
bool isPort(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[1-9][0-9]{0,4}$"));
    return form.match(text).hasMatch() && text.toInt() <= 65535;
}

bool isDigest(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

bool isDeviceId(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^TRKW[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

// Twelve digits at most fit a qint64. Barring leading zeros means the number converts back to the
// same text, which matters because signFor hashes that text.
bool isTime(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]{0,11})$"));
    return form.match(text).hasMatch();
}

} // namespace

TunnelConfig TunnelConfig::signedFor(const QString &remoteIp, int remotePort, const QString &deviceId, const Keys &keys)
{
    TunnelConfig config;
    config.remoteIp = remoteIp;
    config.remotePort = QString::number(remotePort);
    config.deviceId = deviceId;
    // The code must exist before the sign, which covers it.
    config.code = codeFor(config.remoteIp, config.remotePort, deviceId, keys.codeKey);
    // Integer division drops the milliseconds: 1700000000999 becomes 1700000000.
    config.time = Clock::nowMs() / 1000;
    config.sign = signFor(config.code, config.time, keys.signKey);
    return config;
}

TunnelConfig TunnelConfig::signedFor(const QString &remoteIp, int remotePort, const QString &deviceId)
{
    const Profile &profile = Profile::builtIn();
    return signedFor(remoteIp, remotePort, deviceId, Keys{profile.codeKey, profile.signKey});
}

QString TunnelConfig::codeFor(const QString &remoteIp, const QString &remotePort, const QString &deviceId, const QString &codeKey)
{
    return md5Hex(md5Hex(remoteIp + remotePort + deviceId) + codeKey);
}

QString TunnelConfig::signFor(const QString &code, qint64 time, const QString &signKey)
{
    return md5Hex(md5Hex(code + QString::number(time)) + signKey);
}

QString TunnelConfig::toText() const
{
    // Same order as fieldNames. Time and smart_proxy stay unquoted, as fromText expects: a port
    // line reads socks_port: "1080", a time line time: 1700000000.
    const QString values[fieldCount] = {quoted(socksPort), quoted(httpPort), quoted(remoteIp), quoted(remotePort),
                                        quoted(deviceId),  quoted(code),     QString::number(time), quoted(sign),
                                        smartProxy ? QStringLiteral("true") : QStringLiteral("false")};
    QString text;
    for (int i = 0; i < fieldCount; ++i)
        text += QLatin1String(fieldNames[i]) + QLatin1String(": ") + values[i] + QLatin1Char('\n');
    return text;
}

Outcome<TunnelConfig> TunnelConfig::fromText(const QString &text)
{
    using Result = Outcome<TunnelConfig>;
    const auto refuse = [](const QString &why) { return Result::failure(QStringLiteral("Invalid tunnel configuration: ") + why); };

    // Comes before the splitting, so an oversized text is not taken apart first.
    if (text.size() > maxTextLength)
        return refuse(QStringLiteral("too long"));
    if (!text.endsWith(u'\n'))
        return refuse(QStringLiteral("the last line must end with a line feed"));
    // Without dropping the final line feed, split would yield a tenth, empty line.
    const QStringList lines = text.chopped(1).split(u'\n');
    // The exact count also keeps lines[i] within range in the loop below.
    if (lines.size() != fieldCount)
        return refuse(QStringLiteral("expected %1 lines, found %2").arg(fieldCount).arg(lines.size()));

    QString values[fieldCount];
    for (int i = 0; i < fieldCount; ++i) {
        const QString name = QLatin1String(fieldNames[i]);
        const QString prefix = name + QLatin1String(": ");
        if (!lines[i].startsWith(prefix))
            return refuse(QStringLiteral("line %1 must be \"%2\"").arg(i + 1).arg(name));
        QString value = lines[i].mid(prefix.size());
        const bool bare = name == QLatin1String("time") || name == QLatin1String("smart_proxy");
        if (!bare) {
            // The length check catches a lone quotation mark, which both starts and ends the
            // value. A count of two rules out marks inside. An empty pair passes here and is left
            // to the field's own check.
            if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"') || value.count(u'"') != 2)
                return refuse(QStringLiteral("\"%1\" must be one quoted text").arg(name));
            value = value.mid(1, value.size() - 2);
        }
        values[i] = value;
    }

    TunnelConfig config;
    config.socksPort = values[0];
    config.httpPort = values[1];
    config.remoteIp = values[2];
    config.remotePort = values[3];
    config.deviceId = values[4];
    config.code = values[5];
    config.sign = values[7];
    if (!isPort(config.socksPort))
        return refuse(QStringLiteral("\"socks_port\" must be a port number from 1 to 65535"));
    if (!isPort(config.httpPort))
        return refuse(QStringLiteral("\"http_port\" must be a port number from 1 to 65535"));
    // Comparing texts is enough, since isPort admits just one spelling of each number.
    if (config.socksPort == config.httpPort)
        return refuse(QStringLiteral("\"socks_port\" and \"http_port\" must differ"));
    if (!isSafeHost(config.remoteIp))
        return refuse(QStringLiteral("\"remote_ip\" must be an IP address or a host name"));
    if (!isPort(config.remotePort))
        return refuse(QStringLiteral("\"remote_port\" must be a port number from 1 to 65535"));
    if (!isDeviceId(config.deviceId))
        return refuse(QStringLiteral("\"device_id\" must be TRKW and 32 lower-case hexadecimal digits"));
    if (!isDigest(config.code))
        return refuse(QStringLiteral("\"code\" must be 32 lower-case hexadecimal digits"));
    if (!isTime(values[6]))
        return refuse(QStringLiteral("\"time\" must be whole seconds since 1970"));
    // Converted only after isTime has accepted the text, so no failure has to be handled.
    config.time = values[6].toLongLong();
    if (!isDigest(config.sign))
        return refuse(QStringLiteral("\"sign\" must be 32 lower-case hexadecimal digits"));
    // Exact lower-case words only; "True" or "1" is refused instead of being read as false.
    if (values[8] != QLatin1String("false") && values[8] != QLatin1String("true"))
        return refuse(QStringLiteral("\"smart_proxy\" must be true or false"));
    config.smartProxy = values[8] == QLatin1String("true");
    return Result(config);
}
