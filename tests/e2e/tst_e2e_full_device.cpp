#include "FullDeviceRig.h"
#include "support/OwnNetworkNamespace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

/** A resolver address that nothing answers on: only the capture of every port-53 packet answers it. */
constexpr char anyResolver[] = "192.0.2.53";
constexpr quint16 echoPort = 9999;

/** A TCP server for the far side that greets every connection: address and port as arguments; says "ready" once listening. */
constexpr char tcpGreeter[] = "import socket, sys\n"
                              "s = socket.socket()\n"
                              "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                              "s.bind((sys.argv[1], int(sys.argv[2])))\n"
                              "s.listen()\n"
                              "print('ready', flush=True)\n"
                              "while True:\n"
                              "    c, _ = s.accept()\n"
                              "    c.sendall(b'hello')\n"
                              "    c.close()\n";

/** A UDP echo for the far side: address and port as arguments; says "ready" once bound. */
constexpr char udpEcho[] = "import socket, sys\n"
                           "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
                           "s.bind((sys.argv[1], int(sys.argv[2])))\n"
                           "print('ready', flush=True)\n"
                           "while True:\n"
                           "    data, sender = s.recvfrom(65535)\n"
                           "    s.sendto(data, sender)\n";

/** A non-blocking UDP socket connected to `port` of `address`, or -1. */
int connectedDatagramSocket(const char *address, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/** Sends `count` numbered datagrams of `size` bytes at once from one socket to `port` of `address`; how many came back intact within 5 s. */
int echoedDatagrams(const char *address, quint16 port, int count, int size)
{
    const int fd = connectedDatagramSocket(address, port);
    if (fd < 0)
        return -1;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    const auto datagram = [size](int number) { return QByteArray::number(number).leftJustified(size, '.'); };
    for (int i = 0; i < count; ++i)
        ::send(fd, datagram(i).constData(), size_t(size), 0);
    QSet<int> echoed;
    QByteArray buffer(65535, Qt::Uninitialized);
    const QDeadlineTimer deadline(5000);
    while (echoed.size() < count && !deadline.hasExpired()) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 50) <= 0)
            continue;
        const ssize_t received = ::recv(fd, buffer.data(), size_t(buffer.size()), 0);
        const QByteArray bytes = buffer.left(received > 0 ? received : 0);
        const int number = bytes.left(bytes.indexOf('.')).toInt();
        if (bytes == datagram(number))
            echoed.insert(number);
    }
    return int(echoed.size());
}

/** Sends one datagram to `port` of `address`; the error the socket then reports within 5 s (ECONNREFUSED for a refusal), or 0. */
int errorAfterDatagram(const char *address, quint16 port)
{
    const int fd = connectedDatagramSocket(address, port);
    if (fd < 0)
        return -1;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    ::send(fd, "refuse me", 9, 0);
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 5000) <= 0)
        return 0;
    char byte;
    return ::recv(fd, &byte, 1, 0) < 0 ? errno : 0;
}

/** Connects to 127.0.0.1 at `port` directly and sends a request: whether it was closed without a byte back within 5 s. */
bool closedUnheard(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto closeSocket = qScopeGuard([fd] { ::close(fd); });
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
        return false;
    ::send(fd, "GET / HTTP/1.0\r\n\r\n", 18, MSG_NOSIGNAL);
    pollfd ready{fd, POLLIN, 0};
    char byte;
    return ::poll(&ready, 1, 5000) == 1 && ::recv(fd, &byte, 1, 0) <= 0;
}

} // namespace

/**
 * Full-device mode as a user meets it: the real tunnel service, the real network helper and a
 * real relay on "the internet" (a far namespace behind a veth link), with curl, dig and a
 * headless browser as applications that know nothing of proxies. The far side counts every
 * packet that leaves this computer outside the tunnel.
 */
class TestFullDevice : public QObject
{
    Q_OBJECT

public:
    QString namespaceError;

private:
    FullDeviceRig m_rig;

    /**
     * Runs `command` as an application of this computer would: with a resolv.conf that names a
     * server nothing answers on (in a mount namespace of the command's own, so the machine's file
     * stays as it is) and a HOME of its own.
     */
    RunResult runApplication(const QStringList &command, int timeoutMs = 30000)
    {
        const QString resolvConf = m_rig.path(QStringLiteral("resolv.conf"));
        QFile file(resolvConf);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray("nameserver ") + anyResolver + '\n');
        file.close();
        const QString home = m_rig.path(QStringLiteral("home"));
        QDir().mkpath(home);
        const QString script = QStringLiteral("mount --bind \"$1\" /etc/resolv.conf && export HOME=\"$2\" && shift 2 && exec \"$@\"");
        return runCommand(QStringList{"unshare", "-m", "sh", "-c", script, "sh", resolvConf, home} + command, timeoutMs);
    }

    static QStringList curl(const QStringList &arguments) { return QStringList{"curl", "-sS", "--max-time", "15"} + arguments; }
    static QString pageUrl(const char *host) { return QStringLiteral("http://%1:8080/").arg(QLatin1String(host)); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!namespaceError.isEmpty())
            QSKIP(qPrintable(namespaceError));
        const QString error = m_rig.setUp();
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void everyApplicationGoesThroughTheTunnelAndNothingLeaks()
    {
        // Without the tunnel, the page is reached directly and the far side counts it.
        QVERIFY(m_rig.far().countDirectPackets(m_rig.relayPort()).isEmpty());
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, QByteArray(FullDeviceRig::pageBody));
        QVERIFY(m_rig.far().directPackets() > 0);

        const auto connected = m_rig.connectFullDevice(true);
        QVERIFY(connected);
        QVERIFY2(hasStatus(*connected, 2), qPrintable(connected->value("error").toString()));
        QCOMPARE(connected->value("fullDevice").toBool(), true);
        QVERIFY(m_rig.far().countDirectPackets(m_rig.relayPort()).isEmpty());

        struct Case
        {
            const char *what;
            QStringList command;
            QByteArray expected; ///< in the output
        };
        const Case cases[] = {
            {"curl by name, resolved through the tunnel", curl({pageUrl(FullDeviceRig::pageHost)}), QByteArray(FullDeviceRig::pageBody)},
            {"curl to an IPv6 address", curl({"-g", pageUrl("[2001:db8::10]")}), QByteArray(FullDeviceRig::pageBody)},
            {"dig over UDP, A", {"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "A"}, "203.0.113.10"},
            {"dig over UDP, AAAA", {"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "AAAA"}, "2001:db8::10"},
            {"dig over TCP", {"dig", "+tcp", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "A"}, "203.0.113.10"},
            // The far side's own addresses on the LAN: they answer nothing on port 53, and a
            // resolver there would otherwise be reached directly.
            {"dig to the LAN's IPv4 resolver", {"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(FarSide::linkAddress), "page.far.test", "A"}, "203.0.113.10"},
            {"dig to the LAN's IPv6 resolver", {"dig", "+short", "+time=5", "+tries=1", "@fd99::2", "page.far.test", "AAAA"}, "2001:db8::10"},
            {"a headless browser", {"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--dump-dom", pageUrl(FullDeviceRig::pageHost)}, "far side page"},
        };
        for (const Case &c : cases) {
            const RunResult result = runApplication(c.command, 60000);
            QVERIFY2(result.output.contains(c.expected), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), QString::fromUtf8(result.output.left(2000)))));
        }
        QCOMPARE(m_rig.far().directPackets(), 0);
        // The TCP connections of both families went to the service's loopback listeners.
        const QString redirect = QString::fromUtf8(runCommand({"nft", "list", "table", "inet", "tarnwick_redirect"}).output);
        for (const char *family : {"ipv4", "ipv6"}) {
            const auto counted = QRegularExpression(QStringLiteral("nfproto %1 meta l4proto tcp counter packets (\\d+)").arg(QLatin1String(family))).match(redirect);
            QVERIFY2(counted.hasMatch() && counted.captured(1).toLongLong() > 0, qPrintable(redirect));
        }
        // A program that connects to a listener directly, not redirected, is closed unheard, even
        // where the far side answers on that loopback port.
        const QString listener = QRegularExpression(QStringLiteral("nfproto ipv4 .* redirect to :(\\d+)")).match(redirect).captured(1);
        QVERIFY(!listener.isEmpty());
        const QString greeting = m_rig.far().start(QStringLiteral("python3"), {"-c", tcpGreeter, "127.0.0.1", listener}, QStringLiteral("ready"));
        QVERIFY2(greeting.isEmpty(), qPrintable(greeting));
        QVERIFY(closedUnheard(listener.toUShort()));

        const auto stopped = m_rig.channel().call(QStringLiteral("stop"));
        QVERIFY(stopped && !stopped->failed);
        // Stopped: the direct way is back, and nothing of the capture is left.
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, QByteArray(FullDeviceRig::pageBody));
        QVERIFY(!runCommand({"ip", "rule", "show"}).output.contains("31340"));
    }

    void datagramsGoThroughTheTunnel()
    {
        QString error = m_rig.far().start(QStringLiteral("python3"), {"-c", udpEcho, FarSide::publicAddress4, QString::number(echoPort)}, QStringLiteral("ready"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The far side's DNS server counts the queries that reach it over UDP.
        const RunResult counting = m_rig.far().run({"nft", "add table inet tarnwick_test_dns; add chain inet tarnwick_test_dns input { type filter hook input priority 0; };"
                                                            " add rule inet tarnwick_test_dns input udp dport 53 counter"});
        QVERIFY2(counting.ok(), counting.output.constData());
        const auto dnsOverUdp = [this] {
            const auto match = QRegularExpression(QStringLiteral("packets (\\d+)")).match(QString::fromUtf8(m_rig.far().run({"nft", "list", "table", "inet", "tarnwick_test_dns"}).output));
            return match.hasMatch() ? match.captured(1).toLongLong() : -1;
        };

        const auto connected = m_rig.connectFullDevice(true);
        QVERIFY(connected);
        QVERIFY2(hasStatus(*connected, 2), qPrintable(connected->value("error").toString()));
        QVERIFY(m_rig.far().countDirectPackets(m_rig.relayPort()).isEmpty());

        // A burst shaped like a QUIC handshake's, and DNS asked over UDP all the way to the far side's server.
        QCOMPARE(echoedDatagrams(FarSide::publicAddress4, echoPort, 50, 1200), 50);
        // What the relay's policy refuses (its own address and port) is refused at once, as a
        // host without the port would refuse it.
        QCOMPARE(errorAfterDatagram(FarSide::publicAddress4, m_rig.relayPort()), ECONNREFUSED);
        const qint64 dnsBefore = dnsOverUdp();
        const RunResult dig = runApplication({"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "A"});
        QCOMPARE(dig.output.trimmed(), QByteArray("203.0.113.10"));
        QVERIFY2(dnsOverUdp() > dnsBefore, qPrintable(QString::number(dnsBefore)));
        QCOMPARE(m_rig.far().directPackets(), 0);

        const auto stopped = m_rig.channel().call(QStringLiteral("stop"));
        QVERIFY(stopped && !stopped->failed);
    }

    void aKilledServiceLeavesTheKillSwitchUntilTheUserStops()
    {
        const auto connected = m_rig.connectFullDevice(true);
        QVERIFY(connected);
        QVERIFY2(hasStatus(*connected, 2), qPrintable(connected->value("error").toString()));
        m_rig.service().kill();
        QVERIFY(m_rig.far().countDirectPackets(m_rig.relayPort()).isEmpty());

        // Nothing goes out while the kill switch holds, and it counts what it drops.
        const RunResult blocked = runCommand(curl({"--max-time", "3", pageUrl(FarSide::publicAddress4)}));
        QVERIFY(!blocked.ok());
        QCOMPARE(m_rig.far().directPackets(), 0);
        QVERIFY(runCommand({"nft", "list", "table", "inet", "tarnwick"}).output.contains("packets"));

        // The service started again learns of the block and shows it; the user's stop lifts it.
        QVERIFY(m_rig.startService().isEmpty());
        const auto status = m_rig.channel().call(QStringLiteral("getStatus"));
        QVERIFY(status && !status->failed);
        QTRY_VERIFY_WITH_TIMEOUT(m_rig.channel().call(QStringLiteral("getStatus"))->result.toObject().value("blocking").toBool(), 5000);
        const auto stopped = m_rig.channel().call(QStringLiteral("stop"));
        QVERIFY(stopped && !stopped->failed);
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, QByteArray(FullDeviceRig::pageBody));
    }

    void cleanupTestCase()
    {
        if (namespaceError.isEmpty())
            m_rig.channel().call(QStringLiteral("stop"));
    }
};

int main(int argc, char **argv)
{
    return runInOwnNetworkNamespace<TestFullDevice>(argc, argv);
}

#include "tst_e2e_full_device.moc"
