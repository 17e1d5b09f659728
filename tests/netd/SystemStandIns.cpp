#include "SystemStandIns.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <signal.h>

namespace {

QString addressText(int family, const QByteArray &bytes)
{
    char text[INET6_ADDRSTRLEN] = {};
    // An IPv4 address must have 4 bytes and any other family 16. A wrong length becomes "?" in the
    // recorded call, so a test's comparison fails visibly and inet_ntop does not read past the
    // array.
    const bool fits = bytes.size() == (family == AF_INET ? 4 : 16);
    if (!fits || !inet_ntop(family, bytes.constData(), text, sizeof text))
        return QStringLiteral("?");
    return QString::fromLatin1(text);
}

} // namespace

bool PolkitStandIn::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // Returning false tells Qt that the call was not handled here, so nothing is recorded for it.
    if (message.member() != QLatin1String("CheckAuthorization") || message.arguments().size() != 5)
        return false;
    const QDBusArgument subject = message.arguments().at(0).value<QDBusArgument>();
    QString kind;
    QVariantMap details;
    subject.beginStructure();
    subject >> kind >> details;
    subject.endStructure();
    const uint uid = details.value(QStringLiteral("uid")).toUInt();
    const QString action = message.arguments().at(1).toString();
    // The start time differs from run to run, so the line records only whether one was given.
    questions << QStringLiteral("%1 %2 uid=%3 flags=%4 start-time-given=%5")
                     .arg(action, kind)
                     .arg(uid)
                     .arg(message.arguments().at(3).toUInt())
                     .arg(details.value(QStringLiteral("start-time")).toULongLong() > 0 ? "true" : "false");
    // The reply is one structure in the order polkit defines: authorized, further challenge
    // possible, details. Both the uid and the action have to match for the first field to be true.
    QDBusArgument result;
    result.beginStructure();
    result << (m_authorized.contains(uid) && action == QLatin1String("com.tarnwick.vpn.full-device")) << false << QMap<QString, QString>();
    result.endStructure();
    return connection.send(message.createReply(QVariant::fromValue(result)));
}

bool ResolvedStandIn::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QVariantList arguments = message.arguments();
    QString call = message.member();
    // An integer as first argument is the link's index and follows the method name, as in
    // "RevertLink 7"; a call without arguments is recorded by its name alone.
    if (!arguments.isEmpty() && arguments.first().metaType() == QMetaType::fromType<int>())
        call += QLatin1Char(' ') + QString::number(arguments.first().toInt());
    if (message.member() == QLatin1String("SetLinkDNS") && arguments.size() == 2) {
        const QDBusArgument servers = arguments.at(1).value<QDBusArgument>();
        servers.beginArray();
        while (!servers.atEnd()) {
            int family = 0;
            QByteArray bytes;
            servers.beginStructure();
            servers >> family >> bytes;
            servers.endStructure();
            call += QStringLiteral(" %1:%2").arg(family).arg(addressText(family, bytes));
        }
        servers.endArray();
    } else if (message.member() == QLatin1String("SetLinkDomains") && arguments.size() == 2) {
        const QDBusArgument domains = arguments.at(1).value<QDBusArgument>();
        domains.beginArray();
        while (!domains.atEnd()) {
            QString name;
            bool routeOnly = false;
            domains.beginStructure();
            domains >> name >> routeOnly;
            domains.endStructure();
            // The quotes keep an empty domain name visible in the recorded text.
            call += QStringLiteral(" '%1':%2").arg(name, routeOnly ? "true" : "false");
        }
        domains.endArray();
    } else if (arguments.size() == 2 && arguments.at(1).metaType() == QMetaType::fromType<bool>()) {
        // Covers the calls made of a link and a switch, for example "SetLinkDefaultRoute 7 true".
        call += arguments.at(1).toBool() ? QStringLiteral(" true") : QStringLiteral(" false");
    }
    // Recorded before the refusal below, so a test also sees the call that was turned down.
    calls << call;
    if (message.member() == refused)
        return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.resolve1.LinkBusy"), QStringLiteral("Link is busy")));
    return connection.send(message.createReply());
}

PrivateSystemBus::~PrivateSystemBus()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("netd-system-stand-ins"));
    // The daemon has put itself in the background and is no child of a QProcess here, so it is
    // ended by its pid. The check matters because kill with pid 0 would signal the test's own
    // process group.
    if (m_pid > 0)
        kill(static_cast<pid_t>(m_pid), SIGTERM);
}

QString PrivateSystemBus::start(const QString &dir, PolkitStandIn &polkit, ResolvedStandIn &resolved)
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // A system bus of the test's own: every local connection may own and call anything.
    const QString config = dir + QStringLiteral("/system-bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(config);
    file.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                              "<busconfig><type>system</type><listen>unix:path=%1/system_bus_socket</listen><auth>EXTERNAL</auth>\n"
                              "<policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/><allow send_destination=\"*\"/>"
                              "<allow receive_sender=\"*\"/></policy></busconfig>\n")
                   .arg(dir)
                   .toUtf8());
    file.close();
    QProcess daemon;
    daemon.setProgram(QStringLiteral("dbus-daemon"));
    // With --fork the launched process exits once the daemon is set up, so its end with code 0
    // means that clients can connect. The address and the pid both go to standard output, one line
    // each.
    daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                         QStringLiteral("--print-pid=1")});
    daemon.start();
    if (!daemon.waitForFinished(10000) || daemon.exitCode() != 0)
        return QStringLiteral("dbus-daemon did not start: %1").arg(QString::fromUtf8(daemon.readAllStandardError()));
    const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.size() != 2)
        return QStringLiteral("dbus-daemon printed no address and pid");
    m_address = lines.at(0).trimmed();
    m_pid = lines.at(1).trimmed().toLongLong();
    m_bus = QDBusConnection::connectToBus(m_address, QStringLiteral("netd-system-stand-ins"));
    // A failed connection is caught here as well, since registering on it returns false. The
    // objects come before the names, so whoever finds a name also finds the object behind it.
    if (!m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), &polkit)
        || !m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/resolve1"), &resolved)
        || !m_bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")) || !m_bus.registerService(QStringLiteral("org.freedesktop.resolve1")))
        return QStringLiteral("the stand-ins could not take their names: %1").arg(m_bus.lastError().message());
    return {};
}
