/*
 * Sets up a whole tunnel on one machine: a far side with a web page, a DNS server and the relay,
 * and a near side with a D-Bus system bus, the network helper and the tunnel service. setUp runs
 * the steps in order of need and returns the first error text, or an empty string once the service
 * answers. connectFullDevice then sends a signed configuration for that relay over the channel and
 * waits for the outcome, so it needs a finished setUp.
 */
#include "FullDeviceRig.h"

#include "TunnelConfig.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");

} // namespace

QString FullDeviceRig::setUp()
{
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder");
    if (const QString error = m_certificates.create(m_dir.path()); !error.isEmpty())
        return error;
    if (const QString error = m_far.create(); !error.isEmpty())
        return error;

    // The internet: a web page, a DNS server that knows its name, and the relay, whose resolver
    // is that DNS server. They share the far side's machine, which a relay's policy would refuse
    // as its own: private targets are allowed.
    const QString site = m_dir.filePath(QStringLiteral("site"));
    QDir().mkpath(site);
    QFile index(site + QStringLiteral("/index.html"));
    if (!index.open(QIODevice::WriteOnly) || index.write(pageBody) < 0)
        return QStringLiteral("cannot write the far side's page");
    // Closing writes the buffered page to disk before the web server can be asked for it.
    index.close();
    // Each entry pairs a command with the output that marks it as ready. Python's "-u" turns off
    // output buffering, so its ready line is not held back in the pipe. dnsmasq has no such text;
    // its options keep the machine's own resolver and hosts settings out, and it answers for
    // pageHost with both an IPv4 and an IPv6 address.
    const QList<std::pair<QStringList, QString>> programs = {
        {{"python3", "-u", "-m", "http.server", "--bind", "::", "--directory", site, "8080"}, QStringLiteral("Serving HTTP")},
        {{"dnsmasq", "--keep-in-foreground", "--no-resolv", "--no-hosts", "--conf-file=/dev/null", "--pid-file=", "--user=root", "--bind-interfaces",
          QStringLiteral("--listen-address=%1").arg(FarSide::publicAddress4), QStringLiteral("--address=/%1/%2").arg(pageHost, FarSide::publicAddress4),
          QStringLiteral("--address=/%1/%2").arg(pageHost, FarSide::publicAddress6)},
         {}},
    };
    for (const auto &[command, ready] : programs) {
        if (const QString error = m_far.start(command.first(), command.mid(1), ready); !error.isEmpty())
            return error;
    }
    // No port is given on the command line; the number is taken from the relay's ready output and
    // kept for the configuration that connectFullDevice signs.
    QString relayPort;
    if (const QString error = m_far.start(QStringLiteral(TARNWICK_RELAY_HOST),
                                          {"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert", m_certificates.relay.certificate,
                                           "--key", m_certificates.relay.key, "--listen", FarSide::linkAddress, "--private-targets", "allow", "--resolver",
                                           FarSide::publicAddress4},
                                          QStringLiteral("listening on"), &relayPort);
        !error.isEmpty())
        return error;
    m_relayPort = quint16(relayPort.toUInt());

    // This computer: the network helper, asking a polkit that authorizes root, and the service.
    if (const QString error = m_systemBus.start(m_dir.path(), m_polkit, m_resolved); !error.isEmpty())
        return error;
    // The bus has to be running by now, since its address goes into this environment, and the
    // environment has to be set before the helper starts, as a running process would not see it.
    QProcessEnvironment helperEnvironment = QProcessEnvironment::systemEnvironment();
    helperEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus.address());
    m_netd.process().setProcessEnvironment(helperEnvironment);
    if (const QString error = m_netd.start(QStringLiteral(TARNWICK_NETD), {"--socket", path(QStringLiteral("netd.sock"))}); !error.isEmpty())
        return error;
    // Looks for the helper's socket file every 20 ms for up to five seconds, because the service
    // started next is given that path. qWait turns the event loop meanwhile, so D-Bus objects
    // served from this process can answer.
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(path(QStringLiteral("netd.sock"))) && !deadline.hasExpired())
        QTest::qWait(20);
    return startService();
}

QString FullDeviceRig::startService()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SSL_CERT_FILE"), m_certificates.caPem); // the relay's CA stands in for the system roots
    m_service.process().setProcessEnvironment(environment);
    const QString socket = path(QStringLiteral("vpn_plugin"));
    if (const QString error = m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socket, "--net-helper-socket", path(QStringLiteral("netd.sock"))});
        !error.isEmpty())
        return error;
    QDeadlineTimer deadline(5000);
    // The service may not be listening yet, so failed attempts are repeated; connectTo makes a new
    // socket each time.
    while (!m_channel.connectTo(socket) && !deadline.hasExpired())
        QTest::qWait(50);
    // Any reply will do, even one marked as failed: this only proves that the service reads
    // requests and answers them.
    return m_channel.call(QStringLiteral("getStatus")) ? QString() : QStringLiteral("the tunnel service does not answer");
}

// Empty when the start request fails or gets no reply, or when no fitting status comes within
// waitForStatus's 20 seconds. A returned object is not yet a success, since it may be the status 0
// that carries an error; the caller has to look.
std::optional<QJsonObject> FullDeviceRig::connectFullDevice(bool killSwitch)
{
    const QString config = TunnelConfig::signedFor(QLatin1String(FarSide::linkAddress), m_relayPort, device, sandboxKeys).toText();
    const auto started = m_channel.call(QStringLiteral("start"), {{"config", config}, {"systemProxy", false}, {"fullDevice", true}, {"killSwitch", killSwitch}});
    if (!started || started->failed)
        return std::nullopt;
    // Accepting status 0 with an "error" ends the wait as soon as the attempt fails, while a
    // status 0 without one is passed over.
    return m_channel.waitForStatus([](const QJsonObject &data) { return hasStatus(data, 2) || (hasStatus(data, 0) && data.contains("error")); });
}
