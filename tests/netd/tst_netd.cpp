/*
 * Runs the netd program as a child process in a network namespace of the test's own and compares
 * its answers with what ip and nft report from the kernel. initTestCase builds the private bus,
 * the LAN link and one netd that most slots share; cleanup asks that netd to go down after every
 * slot. Slots speak through NetdCaller, or through ForkedCaller where the caller needs another uid
 * or has to die abruptly. Refusals and rollbacks are checked by comparing networkState before and
 * after. A slot that kills the shared netd has to start a new one for the slots after it.
 */
#include "CaptureNetwork.h"
#include "NetdCaller.h"
#include "SystemStandIns.h"
#include "support/OwnNetworkNamespace.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <linux/netfilter_ipv4.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

namespace net = capture::network;

// The output of ip is compared as text, so the table and protocol numbers are kept as strings.
const QString table = QString::number(net::routeTable);
const QString tag = QString::number(net::ruleProtocol);
// The relay, reached through the LAN's gateway; the LAN is a veth link of the test's namespace.
const QByteArray relayUp = "up 192.0.2.10 4433 0 40001 40002\n";
// Differs from the line above in the block word alone: 1 asks for the kill switch too.
const QByteArray relayUpBlocking = "up 192.0.2.10 4433 1 40001 40002\n";
// Has to equal the fourth argument of the two up lines, because redirectedDestination listens
// where that argument sends IPv4 connections.
constexpr quint16 redirectPort4 = 40001;
// Not among the uids that m_polkit authorizes, so requests under this uid are refused.
constexpr uid_t nobody = 65534;
// Authorized like root, which lets a test reach the ownership check that follows polkit's consent.
constexpr uid_t otherAuthorizedUser = 1;

// The array's length selects the family: 4 bytes are IPv4, anything else is read as IPv6.
template<std::size_t N>
QString text(const std::array<std::uint8_t, N> &bytes)
{
    char buffer[INET6_ADDRSTRLEN] = {};
    inet_ntop(N == 4 ? AF_INET : AF_INET6, bytes.data(), buffer, sizeof buffer);
    return QString::fromLatin1(buffer);
}

/** What a program printed on its standard output; `ok` tells whether it ended with 0. */
QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    // A timeout, a crash and a non-zero exit code all count as failure. A caller that passes no
    // `ok` sees just the output, which may be empty for any of these reasons.
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Rules without the capture's protocol tag, such as the kernel's default ones, are left out.
// simplified() turns the tab that ip prints after the priority into a space, so the lines can be
// compared with plain literals.
QStringList taggedRules(const QString &family)
{
    QStringList rules;
    for (const QString &line : run("ip", {family, "rule", "show"}).split('\n')) {
        if (line.endsWith(" proto " + tag))
            rules << line.simplified();
    }
    return rules;
}

/** Everything netd may change: links, rules, the capture's routes, the nftables ruleset. */
QString networkState()
{
    return run("ip", {"-o", "link", "show"}) + run("ip", {"-4", "rule"}) + run("ip", {"-6", "rule"}) + run("ip", {"route", "show", "table", table})
        + run("nft", {"list", "ruleset"});
}

/**
 * Connects to port 80 of `address` while listening on 127.0.0.1 at `redirectPort4`: where the
 * connection that arrives there says it was going ("address:port"), or empty when none arrived.
 */
QString redirectedDestination(const char *address)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(redirectPort4);
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Non-blocking, so that connect returns with EINPROGRESS and this same thread can go on to
    // accept the connection.
    const int application = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in far{};
    far.sin_family = AF_INET;
    far.sin_port = htons(80);
    inet_pton(AF_INET, address, &far.sin_addr);
    QString destination;
    pollfd incoming{listener, POLLIN, 0};
    // The order matters: the listener has to be bound and listening before connect sends its SYN,
    // or the redirected connection would be refused.
    if (bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 && listen(listener, 1) == 0
        && (connect(application, reinterpret_cast<sockaddr *>(&far), sizeof far) == 0 || errno == EINPROGRESS) && poll(&incoming, 1, 5000) == 1) {
        const int accepted = accept(listener, nullptr, nullptr);
        sockaddr_in original{};
        socklen_t size = sizeof original;
        if (accepted >= 0 && getsockopt(accepted, SOL_IP, SO_ORIGINAL_DST, &original, &size) == 0) {
            std::array<std::uint8_t, 4> bytes;
            std::memcpy(bytes.data(), &original.sin_addr, 4);
            destination = text(bytes) + ':' + QString::number(ntohs(original.sin_port));
        }
        close(accepted);
    }
    close(application);
    close(listener);
    return destination;
}

// Relies on nft's exit code, which is non-zero when the table does not exist; the listing itself
// is not used.
bool killSwitchPresent()
{
    bool present = false;
    run("nft", {"list", "table", "inet", "tarnwick"}, &present);
    return present;
}

// Returns -1 when the counter cannot be listed. From "packets 12 bytes 840" it skips the 8
// characters of "packets " and reads up to the next space, which gives 12.
qint64 droppedPackets()
{
    const QString counter = run("nft", {"list", "counter", "inet", "tarnwick", "dropped"});
    const qsizetype at = counter.indexOf("packets ");
    return at < 0 ? -1 : counter.mid(at + 8).section(' ', 0, 0).toLongLong();
}

/** The device that `ip route get` picks for a destination and, where given, its protocol and port. */
QString deviceFor(const QString &destination, const QString &protocol, int port)
{
    QStringList arguments{"-o", "route", "get", destination};
    // The capture's rules select by protocol and port, so the same destination can lead to
    // different devices. Without a protocol the lookup uses the address alone.
    if (!protocol.isEmpty())
        arguments << "ipproto" << protocol << "dport" << QString::number(port);
    return run("ip", arguments).section(" dev ", 1).section(' ', 0, 0);
}

/** Sends one datagram (or a TCP SYN) from an optional source port; the packet's fate is what the kernel does. */
void sendProbe(int type, const QString &destination, int port, int sourcePort)
{
    // Non-blocking, so a TCP probe sends its SYN and returns without waiting for a handshake that
    // may never finish.
    const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Port 0 leaves the choice to the kernel. The DHCP probe needs port 68, since its source port
    // is what sets it apart from the other broadcast.
    if (sourcePort) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_port = htons(quint16(sourcePort));
        bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source);
    }
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(quint16(port));
    inet_pton(AF_INET, destination.toLatin1().constData(), &target.sin_addr);
    if (type == SOCK_DGRAM)
        sendto(fd, "probe", 5, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&target), sizeof target);
    else
        connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof target);
    close(fd);
}

/** The next IPv4 UDP packet to `destination` that the TUN gives, among at most 50 packets in 5 s. */
QByteArray readUdpFromTun(int tun, const QString &destination)
{
    in_addr wanted{};
    inet_pton(AF_INET, destination.toLatin1().constData(), &wanted);
    // Other traffic, such as the kernel's own IPv6 packets, may come out of the TUN first, so
    // packets that do not match are skipped. The limit keeps a steady stream of them from holding
    // the test up.
    for (int i = 0; i < 50; ++i) {
        pollfd ready{tun, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1)
            return {};
        char packet[2048];
        const ssize_t n = read(tun, packet, sizeof packet);
        // 28 bytes are an IPv4 header without options (20) and a UDP header (8), which also makes
        // the reads below valid. The version is the upper half of byte 0, the protocol is byte 9
        // and the destination address is bytes 16 to 19.
        if (n >= 28 && (packet[0] >> 4) == 4 && packet[9] == IPPROTO_UDP && std::memcmp(packet + 16, &wanted, 4) == 0)
            return QByteArray(packet, n);
    }
    return {};
}

// The Internet checksum over big-endian 16-bit words. `length` has to be even, and the header's
// checksum field has to be zero when this runs.
quint16 ipChecksum(const unsigned char *header, int length)
{
    quint32 sum = 0;
    for (int i = 0; i < length; i += 2)
        sum += quint32(header[i] << 8 | header[i + 1]);
    // Carries beyond 16 bits are added back in: 0x1a2b3 becomes 0xa2b3 + 1 = 0xa2b4, whose
    // complement 0x5d4b is returned.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

/** An IPv4 UDP packet from 203.0.113.5:9 to the TUN's own address, as the tunnel service writes one. */
QByteArray answerPacket(quint16 port, const QByteArray &payload)
{
    // Starts as zeros, so the fields not set below, such as identification and fragment offset,
    // are valid as they are.
    QByteArray packet(28, '\0');
    auto *p = reinterpret_cast<unsigned char *>(packet.data());
    // Version 4 and a header of five 32-bit words, thus 20 bytes.
    p[0] = 0x45;
    // Both headers and the payload: "answer" has 6 bytes, so the total is 34 and goes into bytes 2
    // and 3, high byte first.
    const quint16 total = quint16(28 + payload.size());
    p[2] = total >> 8, p[3] = total & 0xff;
    p[8] = 64, p[9] = IPPROTO_UDP;
    p[12] = 203, p[13] = 0, p[14] = 113, p[15] = 5;
    std::memcpy(p + 16, net::tun4.data(), 4);
    // Computed once every other header field is in place and while bytes 10 and 11 are still zero.
    const quint16 checksum = ipChecksum(p, 20);
    p[10] = checksum >> 8, p[11] = checksum & 0xff;
    p[20] = 0, p[21] = 9, p[22] = port >> 8, p[23] = port & 0xff;
    // UDP counts its own 8-byte header but not the IP header, so "answer" gives 14.
    const quint16 udpLength = quint16(8 + payload.size());
    p[24] = udpLength >> 8, p[25] = udpLength & 0xff; // a zero UDP checksum: none, which IPv4 allows
    return packet + payload;
}

} // namespace

/**
 * tarnwick-netd as the tunnel service meets it, in a network namespace of the test's own with a
 * LAN link (a veth pair) and a gateway in the main table: a private system bus carries a polkit
 * authority that authorizes root and uid 1 only and a systemd-resolved that records its calls.
 * `up` hands over a working TUN device with the capture's routes, rules and DNS, `down` and the
 * caller's end remove them, other users are refused, the kill switch drops what leaves outside
 * the tunnel and outlives its caller but not netd, and malformed lines change nothing.
 */
class TestNetd : public QObject
{
    Q_OBJECT

public:
    /** Why the test could not get a network namespace of its own; empty when it has one. */
    QString namespaceError;

    QTemporaryDir m_dir;
    PolkitStandIn m_polkit{{0, otherAuthorizedUser}};
    ResolvedStandIn m_resolved;
    PrivateSystemBus m_bus;
    // A pointer, because a slot that kills netd puts a new process in its place.
    std::unique_ptr<QProcess> m_netd;

    QString socketPath() const { return m_dir.filePath("netd.sock"); }

    /**
     * Starts a netd on `socket` and waits until it answers (it serves once it has cleared what an
     * earlier one left); `bus` is its system bus, the private one unless given.
     */
    QString startNetd(QProcess &netd, const QString &socket, const QStringList &options = {}, const QString &bus = {})
    {
        // What netd prints appears in the test's own output, which helps when a slot fails.
        netd.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // libdbus and its relatives take the system bus from this variable, which keeps netd away
        // from the machine's real polkit and resolved.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", bus.isEmpty() ? m_bus.address() : bus);
        netd.setProcessEnvironment(environment);
        netd.start(TARNWICK_NETD, QStringList{"--socket", socket} + options);
        if (!netd.waitForStarted(10000))
            return "tarnwick-netd did not start";
        // Every attempt opens a new connection, because the socket may not exist yet. Any
        // non-empty line counts, an error too: a netd that cannot reach polkit is still serving.
        const bool serving = QTest::qWaitFor([&] { return !NetdCaller(socket).ask("status\n").isEmpty(); }, 10000);
        return serving ? QString() : QString("tarnwick-netd does not serve");
    }
    QString startNetd()
    {
        m_netd = std::make_unique<QProcess>();
        return startNetd(*m_netd, socketPath());
    }

    // Uses a connection of its own and closes it, so asking does not disturb a caller that holds
    // the capture.
    QByteArray status() { return NetdCaller(socketPath()).ask("status\n"); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips all the slots, so none of them runs against the machine's
        // own network.
        if (!namespaceError.isEmpty())
            QSKIP(qPrintable(namespaceError));
        if (access("/dev/net/tun", R_OK | W_OK) != 0)
            QSKIP("no /dev/net/tun on this machine");
        QVERIFY(m_dir.isValid());
        // uids other than root reach the socket inside it.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
        // The bus has to be up before netd starts, because netd gets its address through the
        // environment.
        const QString error = m_bus.start(m_dir.path(), m_polkit, m_resolved);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const QList<QStringList> lan{
            {"link", "add", "tw-lan", "type", "veth", "peer", "name", "tw-peer"},
            {"address", "add", "10.77.0.1/24", "broadcast", "10.77.0.255", "dev", "tw-lan"},
            {"link", "set", "tw-lan", "up"},
            {"link", "set", "tw-peer", "up"},
            {"route", "add", "default", "via", "10.77.0.254", "dev", "tw-lan"},
        };
        // The first round creates the pair, since a link's sysctl directory exists only once the
        // link does. IPv6 is switched off before either end is set up, so neither gets to send
        // anything over it.
        for (const QString device : {"tw-lan", "tw-peer"}) {
            if (device == "tw-lan")
                QVERIFY(run("ip", lan.at(0)).isEmpty());
            // No IPv6 chatter of their own on the LAN ends: the kill switch's counter sees only the probes.
            QFile sysctl("/proc/sys/net/ipv6/conf/" + device + "/disable_ipv6");
            QVERIFY(sysctl.open(QIODevice::WriteOnly) && sysctl.write("1") == 1);
        }
        // Skips the step that already ran above. The default route comes last, because its gateway
        // is reachable only through an address on a link that is up.
        for (const QStringList &step : lan.mid(1)) {
            bool ok = false;
            run("ip", step, &ok);
            QVERIFY2(ok, qPrintable(step.join(' ')));
        }
        const QString started = startNetd();
        QVERIFY2(started.isEmpty(), qPrintable(started));
    }

    void cleanup()
    {
        // Runs after a failed slot as well. `down` goes first because it makes resolved calls of
        // its own, which would otherwise be left in the list that the next slot compares.
        NetdCaller(socketPath()).ask("down\n");
        m_resolved.calls.clear();
        m_resolved.refused.clear();
        m_polkit.questions.clear();
    }

    void upHandsOverTheCaptureAndDownTakesItAway()
    {
        NetdCaller caller(socketPath());
        QCOMPARE(caller.ask(relayUp), "ok tarnwick0");
        QVERIFY(caller.tun() >= 0);
        QCOMPARE(caller.ask("status\n"), "ok capturing tarnwick0");
        // Flag 1 allows polkit to ask the user for consent. The start time accompanies the pid so
        // that a later process with the same number is not taken for the caller.
        QCOMPARE(m_polkit.questions.first(), "com.tarnwick.vpn.full-device unix-process uid=0 flags=1 start-time-given=true");

        const QString link = run("ip", {"-o", "address", "show", "dev", "tarnwick0"});
        QVERIFY2(link.contains(QString("inet %1/%2").arg(text(net::tun4)).arg(net::prefix4)), qPrintable(link));
        QVERIFY2(link.contains(QString("inet6 %1/%2").arg(text(net::tun6)).arg(net::prefix6)), qPrintable(link));
        // "pi off" means that packets come without a prefix, which readUdpFromTun relies on when
        // it takes byte 0 for the IP version. "persist off" ties the device's life to its
        // descriptors.
        const QString device = run("ip", {"-o", "-d", "link", "show", "dev", "tarnwick0"});
        QVERIFY2(device.contains(QString("mtu %1").arg(net::mtu)) && device.contains("tun type tun pi off") && device.contains("persist off user root"),
                 qPrintable(device));

        QCOMPARE(taggedRules("-4"), (QStringList{"5300: from all to 192.0.2.10 ipproto tcp dport 4433 lookup main proto " + tag,
                                                 "5301: from all ipproto tcp dport 53 lookup " + table + " proto " + tag,
                                                 "5301: from all ipproto udp dport 53 lookup " + table + " proto " + tag,
                                                 "5302: from all lookup main suppress_prefixlength 0 proto " + tag,
                                                 "5303: from all lookup " + table + " proto " + tag}));
        // There is no 5300 for IPv6, since the relay in this request has an IPv4 address.
        QCOMPARE(taggedRules("-6"), (QStringList{"5301: from all ipproto tcp dport 53 lookup " + table + " proto " + tag,
                                                 "5301: from all ipproto udp dport 53 lookup " + table + " proto " + tag,
                                                 "5302: from all lookup main suppress_prefixlength 0 proto " + tag,
                                                 "5303: from all lookup " + table + " proto " + tag}));

        struct Route
        {
            const char *destination;
            const char *protocol;
            int port;
            const char *device;
        };
        // The three rows for the relay's address differ in port or protocol alone, which shows
        // that the exception covers one TCP port and not the whole host.
        const Route routes[] = {
            {"192.0.2.10", "tcp", 4433, "tw-lan"},    // the tunnel's own link to the relay
            {"192.0.2.10", "tcp", 443, "tarnwick0"},  // the relay's address on another port
            {"192.0.2.10", "udp", 4433, "tarnwick0"}, // and another protocol
            {"203.0.113.5", "", 0, "tarnwick0"},      // the internet
            {"10.77.0.9", "tcp", 80, "tw-lan"},       // the LAN stays direct
            {"10.77.0.53", "udp", 53, "tarnwick0"},   // but a name server on it is asked through the tunnel
            {"10.77.0.53", "tcp", 53, "tarnwick0"},
            {"2001:db8::1", "", 0, "tarnwick0"},
        };
        for (const Route &route : routes)
            QVERIFY2(deviceFor(route.destination, route.protocol, route.port) == route.device, route.destination);

        // New TCP connections that the routes lead into the TUN go to the caller's listeners on
        // loopback instead, which learn where each was going.
        const QString redirect = run("nft", {"list", "table", "inet", "tarnwick_redirect"});
        // The counters still read 0, so this check has to stay ahead of redirectedDestination,
        // whose connection is counted by the IPv4 rule.
        QVERIFY2(redirect.contains("oifname \"tarnwick0\" meta nfproto ipv4 meta l4proto tcp counter packets 0 bytes 0 redirect to :40001")
                     && redirect.contains("oifname \"tarnwick0\" meta nfproto ipv6 meta l4proto tcp counter packets 0 bytes 0 redirect to :40002"),
                 qPrintable(redirect));
        QCOMPARE(redirectedDestination("203.0.113.5"), "203.0.113.5:80");

        // Looked up while the device exists; RevertLink is checked against it after `down`.
        const unsigned index = if_nametoindex("tarnwick0");
        // Families 2 and 10 are AF_INET and AF_INET6. The empty domain marked true is for routing
        // only and sends every name to this link. The flush comes last, so answers cached under
        // the old servers are not used once the new ones are set.
        QCOMPARE(m_resolved.calls, (QStringList{QString("SetLinkDNS %1 2:%2 10:%3").arg(index).arg(text(net::dns4), text(net::dns6)),
                                                QString("SetLinkDomains %1 '':true").arg(index), QString("SetLinkDefaultRoute %1 true").arg(index),
                                                "FlushCaches"}));

        // An application's datagram comes out of the TUN from the TUN's address, and a packet
        // written into it reaches the application.
        sendProbe(SOCK_DGRAM, "203.0.113.5", 9, 0);
        // UDP is used here because a new TCP connection would be redirected to loopback and not
        // come out of the TUN.
        const QByteArray packet = readUdpFromTun(caller.tun(), "203.0.113.5");
        QVERIFY(packet.endsWith("probe"));
        // Bytes 12 to 15 are the IPv4 source address.
        QCOMPARE(packet.mid(12, 4), QByteArray(reinterpret_cast<const char *>(net::tun4.data()), 4));
        const int application = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        std::memcpy(&local.sin_addr, net::tun4.data(), 4);
        QCOMPARE(bind(application, reinterpret_cast<sockaddr *>(&local), sizeof local), 0);
        // The port was left at 0 in bind, so the one the kernel picked has to be read back before
        // an answer can be addressed to it.
        socklen_t size = sizeof local;
        getsockname(application, reinterpret_cast<sockaddr *>(&local), &size);
        const QByteArray written = answerPacket(ntohs(local.sin_port), "answer");
        // One write to a TUN is one whole packet, so a partial count would mean that the packet
        // was not taken.
        QCOMPARE(write(caller.tun(), written.constData(), size_t(written.size())), written.size());
        pollfd ready{application, POLLIN, 0};
        QCOMPARE(poll(&ready, 1, 5000), 1);
        char received[16] = {};
        // The payload's 6 bytes; the zeroed buffer ends the text for the comparison that follows.
        QCOMPARE(recv(application, received, sizeof received, 0), 6);
        QCOMPARE(QByteArray(received), "answer");
        close(application);

        QCOMPARE(caller.ask("down\n"), "ok");
        // Index from before: the call names the same link that was configured above.
        QCOMPARE(m_resolved.calls.last(), QString("RevertLink %1").arg(index));
        QVERIFY(!run("nft", {"list", "ruleset"}).contains("tarnwick_redirect"));
        QVERIFY(taggedRules("-4").isEmpty() && taggedRules("-6").isEmpty());
        QVERIFY(run("ip", {"route", "show", "table", table}).isEmpty());
        QCOMPARE(caller.ask("status\n"), "ok idle");
        caller.close();
        // `down` takes away rules, routes and DNS, but the device lasts until the caller closes
        // its descriptor. Its removal is waited for.
        QVERIFY(QTest::qWaitFor([] { return !run("ip", {"-o", "link"}).contains("tarnwick0"); }, 5000));
    }

    void aCallerThatGoesWithoutDownTakesTheCaptureWithIt()
    {
        {
            // The block ends this caller's connection without a `down`, which is what the checks
            // after it are about.
            NetdCaller caller(socketPath());
            QCOMPARE(caller.ask(relayUp), "ok tarnwick0");
            // netd kept no copy of the descriptor: the device lives as long as the caller's.
            caller.closeTun();
            QVERIFY(QTest::qWaitFor([] { return !run("ip", {"-o", "link"}).contains("tarnwick0"); }, 5000));
            // The capture belongs to the connection, so it is still reported although its device
            // has gone.
            QCOMPARE(caller.ask("status\n"), "ok capturing tarnwick0");
        }
        // netd learns of the closed connection in its own time, so the state is polled.
        QVERIFY(QTest::qWaitFor([&] { return status() == "ok idle"; }, 5000));
        QVERIFY(taggedRules("-4").isEmpty() && taggedRules("-6").isEmpty());
        QVERIFY(!run("ip", {"-o", "link"}).contains("tarnwick0"));
    }

    // The second row adds the kill switch, so the rollback has to remove its table as well.
    void aFailingStepUndoesTheStepsBeforeIt_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addRow("capture") << relayUp;
        QTest::addRow("capture with the kill switch") << relayUpBlocking;
    }
    void aFailingStepUndoesTheStepsBeforeIt()
    {
        QFETCH(QByteArray, line);
        const QString before = networkState();
        // SetLinkDomains comes after SetLinkDNS, so by the time it fails the device exists and its
        // link already has name servers that need reverting.
        m_resolved.refused = "SetLinkDomains";
        NetdCaller caller(socketPath());
        QCOMPARE(caller.ask(line), "error systemd-resolved refused SetLinkDomains: Link is busy");
        // An error must not bring a descriptor along.
        QCOMPARE(caller.tun(), -1);
        // Read from the recorded text, "SetLinkDNS 7 ..." giving "7", because the device can no
        // longer be looked up by name.
        const QString index = m_resolved.calls.first().section(' ', 1, 1);
        QCOMPARE(m_resolved.calls.last(), "RevertLink " + index);
        QCOMPARE(networkState(), before);
        QCOMPARE(caller.ask("status\n"), "ok idle");
    }

    void withoutPolkitNothingIsAllowed()
    {
        const QString socket = m_dir.filePath("no-polkit.sock");
        QProcess netd;
        // Nothing listens at that path. netd has to start and serve all the same, and refuse when
        // a request needs polkit's answer.
        const QString started = startNetd(netd, socket, {}, "unix:path=" + m_dir.filePath("no-bus"));
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString before = networkState();
        // The blocking form would leave the most traces, so the comparison below covers the kill
        // switch too.
        const QByteArray answer = NetdCaller(socket).ask(relayUpBlocking);
        QVERIFY2(answer.startsWith("error cannot ask polkit for permission: cannot reach the system bus: "), answer.constData());
        QCOMPARE(networkState(), before);
        netd.terminate();
        QVERIFY(netd.waitForFinished(5000));
    }

    void theTunBelongsToTheCallersUser()
    {
        // The uid has to belong to the calling process, and the test itself has to stay root,
        // hence a fork.
        ForkedCaller caller;
        QCOMPARE(caller.ask(socketPath(), otherAuthorizedUser, relayUp), "ok tarnwick0");
        // ip prints the owner by name, and uid 1 is the user daemon.
        QVERIFY(run("ip", {"-o", "-d", "link", "show", "dev", "tarnwick0"}).contains("persist off user daemon"));
        // Root passes polkit here and is refused all the same: consent to use the mode does not
        // extend to another user's capture.
        QCOMPARE(NetdCaller(socketPath()).ask("down\n"), "error full-device mode is in use by another user (uid 1)");
        caller.kill();
        QVERIFY(QTest::qWaitFor([&] { return status() == "ok idle"; }, 5000));
    }

    void othersAreRefusedAndNothingChanges_data()
    {
        QTest::addColumn<bool>("rootHolds");
        QTest::addColumn<uint>("uid");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray refused = "error not authorized to turn on full-device mode (polkit refused)";
        const QByteArray inUse = "error full-device mode is in use by another user (uid 0)";
        QTest::addRow("polkit refuses up") << false << uint(nobody) << relayUpBlocking << refused;
        // The answer is polkit's refusal and not "in use", so an unauthorized user does not learn
        // who holds the capture.
        QTest::addRow("polkit refuses down while root holds") << true << uint(nobody) << QByteArray("down\n") << refused;
        QTest::addRow("polkit refuses status") << false << uint(nobody) << QByteArray("status\n") << refused;
        QTest::addRow("another user's up while root holds") << true << uint(otherAuthorizedUser) << relayUpBlocking << inUse;
        QTest::addRow("another user's down while root holds") << true << uint(otherAuthorizedUser) << QByteArray("down\n") << inUse;
    }
    void othersAreRefusedAndNothingChanges()
    {
        QFETCH(bool, rootHolds);
        QFETCH(uint, uid);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        // Stays connected to the end of the slot, because a capture ends with its caller's
        // connection.
        NetdCaller root(socketPath());
        if (rootHolds)
            QCOMPARE(root.ask(relayUpBlocking), "ok tarnwick0");
        // Taken after root's `up`, so that the comparison covers a running capture where there is
        // one.
        const QString before = networkState();
        ForkedCaller other;
        QCOMPARE(other.ask(socketPath(), uid, line), answer);
        other.kill();
        QCOMPARE(networkState(), before);
        // Asked over root's own connection, which shows that the refused request did not cost root
        // its hold.
        QCOMPARE(root.ask("status\n"), rootHolds ? QByteArray("ok capturing tarnwick0") : QByteArray("ok idle"));
    }

    void malformedLinesAreRefusedWithoutChange_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("answer");
        const QByteArray usage = "error expected: up <relay-address> <relay-port> <block:0|1> <tcp-port-ipv4> <tcp-port-ipv6>";
        // A listener's port may be 0, unlike the relay's, so the rows below use 0 as a valid
        // filler.
        const QByteArray badListener = "error a TCP listener's port is not a number from 0 to 65535";
        const QByteArray badAddress = "error the relay address is not an IPv4 or IPv6 address";
        const QByteArray badPort = "error the relay port is not a number from 1 to 65535";
        const QByteArray badBlock = "error block must be 0 or 1";
        const QByteArray unknown = "error unknown request; expected up, down or status";
        const QByteArray notAscii = "error the request holds a character other than printable ASCII";
        const QByteArray tooLong = "error the request is longer than 512 bytes";
        QTest::addRow("empty") << QByteArray("\n") << unknown;
        QTest::addRow("unknown verb") << QByteArray("flush\n") << unknown;
        QTest::addRow("verb in capitals") << QByteArray("UP 192.0.2.10 4433 1\n") << unknown;
        QTest::addRow("up without arguments") << QByteArray("up\n") << usage;
        QTest::addRow("up without block") << QByteArray("up 192.0.2.10 4433\n") << usage;
        QTest::addRow("a word too many") << QByteArray("up 192.0.2.10 4433 1 0 0 now\n") << usage;
        // Two spaces make an empty word, which raises the count of words above what is expected.
        QTest::addRow("two spaces") << QByteArray("up  192.0.2.10 4433 1 0 0\n") << usage;
        QTest::addRow("trailing space") << QByteArray("status \n") << QByteArray("error 'status' takes no arguments");
        QTest::addRow("down with an argument") << QByteArray("down all\n") << QByteArray("error 'down' takes no arguments");
        QTest::addRow("a host name") << QByteArray("up relay.example 4433 1 0 0\n") << badAddress;
        QTest::addRow("an address with a prefix") << QByteArray("up 192.0.2.0/24 4433 1 0 0\n") << badAddress;
        // Some parsers read 010 as octal, which is 8, so an address with a leading zero is refused
        // and not interpreted.
        QTest::addRow("a leading zero in the address") << QByteArray("up 192.0.2.010 4433 1 0 0\n") << badAddress;
        QTest::addRow("a shell in the address") << QByteArray("up $(reboot) 4433 1 0 0\n") << badAddress;
        QTest::addRow("port 0") << QByteArray("up 192.0.2.10 0 1 0 0\n") << badPort;
        // One more than 16 bits hold; cut to 16 bits it would turn into 0.
        QTest::addRow("port 65536") << QByteArray("up 192.0.2.10 65536 1 0 0\n") << badPort;
        QTest::addRow("a signed port") << QByteArray("up 192.0.2.10 +443 1 0 0\n") << badPort;
        QTest::addRow("a leading zero in the port") << QByteArray("up 192.0.2.10 0443 1 0 0\n") << badPort;
        // Too large for 32 bits as well, so a parser that wraps around cannot turn it into a valid
        // port.
        QTest::addRow("a huge port") << QByteArray("up 192.0.2.10 99999999999 1 0 0\n") << badPort;
        QTest::addRow("block 2") << QByteArray("up 192.0.2.10 4433 2 0 0\n") << badBlock;
        QTest::addRow("a listener's port 65536") << QByteArray("up 192.0.2.10 4433 1 65536 0\n") << badListener;
        QTest::addRow("a listener's port with a leading zero") << QByteArray("up 192.0.2.10 4433 1 0 080\n") << badListener;
        QTest::addRow("a negative listener's port") << QByteArray("up 192.0.2.10 4433 1 -1 0\n") << badListener;
        QTest::addRow("block yes") << QByteArray("up 192.0.2.10 4433 yes 0 0\n") << badBlock;
        QTest::addRow("carriage return") << QByteArray("status\r\n") << notAscii;
        // The length is given because the literal holds a NUL: 6 letters, the NUL and the LF make
        // 8 bytes. Without it the array would end after "status".
        QTest::addRow("a NUL byte") << QByteArray("status\0\n", 8) << notAscii;
        // The line also has too few words, so the answer shows that characters are checked before
        // words are counted.
        QTest::addRow("a byte above ASCII") << QByteArray("up 192.0.2.10 4433 1\xc3\xa9\n") << notAscii;
        // 512 letters and the LF make 513 bytes, so the LF counts towards the limit.
        QTest::addRow("513 bytes with its LF") << QByteArray(512, 'a') + '\n' << tooLong;
        // No LF ever comes, so netd has to answer as soon as the limit is passed and not wait for
        // the line's end.
        QTest::addRow("600 bytes without a LF") << QByteArray(600, 'a') << tooLong;
    }
    void malformedLinesAreRefusedWithoutChange()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, answer);
        const QString before = networkState();
        NetdCaller caller(socketPath());
        QCOMPARE(caller.ask(line), answer);
        // netd closes after a refused line, so nothing that follows it on the same connection is
        // taken as a request.
        QVERIFY(caller.endedByNetd());
        QCOMPARE(networkState(), before);
        // A new connection shows that netd itself is still serving.
        QCOMPARE(status(), "ok idle");
    }

    void theKillSwitchLetsOnlyTheTunnelOutAndOutlivesItsCaller()
    {
        // A process of its own, so that it can be killed later while it holds the connection and
        // the TUN.
        ForkedCaller caller;
        QCOMPARE(caller.ask(socketPath(), 0, relayUpBlocking), "ok tarnwick0");
        QVERIFY(killSwitchPresent());
        struct Probe
        {
            const char *what;
            int type;
            const char *destination;
            int port;
            int sourcePort;
            bool dropped;
        };
        // The two broadcasts differ only in the source port: DHCP goes from port 68 to port 67.
        // The name server passes although it is on the LAN, because the DNS rule leads port 53
        // into the tunnel.
        const Probe probes[] = {
            {"a host on the LAN", SOCK_DGRAM, "10.77.0.9", 9, 0, true},
            {"a broadcast that is not DHCP", SOCK_DGRAM, "10.77.0.255", 67, 0, true},
            {"a DHCP request", SOCK_DGRAM, "10.77.0.255", 67, 68, false},
            {"the internet, through the tunnel", SOCK_DGRAM, "203.0.113.5", 9, 0, false},
            {"a LAN name server, through the tunnel", SOCK_DGRAM, "10.77.0.53", 53, 0, false},
            {"loopback", SOCK_DGRAM, "127.0.0.1", 9, 0, false},
            {"the relay", SOCK_STREAM, "192.0.2.10", 4433, 0, false},
        };
        for (const Probe &probe : probes) {
            const qint64 before = droppedPackets();
            sendProbe(probe.type, probe.destination, probe.port, probe.sourcePort);
            // Compares with "greater than" and not with an exact count, so a further dropped
            // packet in between does no harm.
            QVERIFY2((droppedPackets() > before) == probe.dropped, probe.what);
        }

        caller.kill();
        // A third state besides idle and capturing: the capture is gone, as the empty rules below
        // confirm, and the kill switch alone remains.
        QVERIFY(QTest::qWaitFor([&] { return status() == "ok blocking"; }, 5000));
        QVERIFY(killSwitchPresent());
        QVERIFY(taggedRules("-4").isEmpty() && taggedRules("-6").isEmpty());
        bool flushed = false;
        // Flushes everything, as a firewall service does on a reload. The command has to succeed
        // and the kill switch has to be there afterwards.
        run("nft", {"flush", "ruleset"}, &flushed);
        QVERIFY(flushed);
        QVERIFY(killSwitchPresent());
        const qint64 before = droppedPackets();
        // The same probe passed while the tunnel was up. Now the main table's default route leads
        // it out on the LAN link, where it has to be dropped.
        sendProbe(SOCK_DGRAM, "203.0.113.5", 9, 0);
        QVERIFY2(droppedPackets() > before, "with the tunnel gone, the internet is blocked");

        // Only its owner lifts it: another user's up is refused, the same user's new up without
        // blocking replaces it.
        ForkedCaller other;
        QCOMPARE(other.ask(socketPath(), otherAuthorizedUser, relayUp), "error full-device mode is in use by another user (uid 0)");
        QVERIFY(killSwitchPresent());
        NetdCaller again(socketPath());
        // A new connection under the same uid counts as the owner, although the first caller is
        // dead.
        QCOMPARE(again.ask(relayUp), "ok tarnwick0");
        QVERIFY(!killSwitchPresent());
    }

    void netdsEndTakesTheKillSwitchAndTheNextNetdClearsWhatItLeft()
    {
        ForkedCaller caller;
        QCOMPARE(caller.ask(socketPath(), 0, relayUpBlocking), "ok tarnwick0");
        // SIGKILL gives netd no chance to tidy up, so what is gone afterwards went without its
        // help.
        m_netd->kill();
        QVERIFY(m_netd->waitForFinished(5000));
        QVERIFY(!killSwitchPresent());
        // Shows that rules did stay behind; without them the checks after the restart would prove
        // nothing.
        QVERIFY(!taggedRules("-4").isEmpty());

        // Replaces the shared netd, which later slots and cleanup need.
        const QString started = startNetd();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(taggedRules("-4").isEmpty() && taggedRules("-6").isEmpty());
        QVERIFY(run("ip", {"route", "show", "table", table}).isEmpty() || !run("ip", {"-o", "link"}).contains("tarnwick0"));
        QCOMPARE(status(), "ok idle");
    }

    void anIdleNetdEndsButNotWhileItHoldsTheKillSwitch()
    {
        const QString socket = m_dir.filePath("idle.sock");
        QProcess idle;
        // Given a short idle limit, this netd has no caller once startNetd's question is answered,
        // and ends by itself.
        QString started = startNetd(idle, socket, {"--idle-exit", "1"});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(idle.waitForFinished(10000));

        QProcess holding;
        started = startNetd(holding, socket, {"--idle-exit", "1"});
        QVERIFY2(started.isEmpty(), qPrintable(started));
        ForkedCaller caller;
        QCOMPARE(caller.ask(socket, 0, relayUpBlocking), "ok tarnwick0");
        caller.kill();
        // Time enough for the same limit to have ended the first one, so what keeps this one alive
        // is the kill switch.
        QVERIFY(!holding.waitForFinished(3000));
        // Lifts the kill switch from a fresh connection by the same user; nothing then holds netd
        // back from its idle exit.
        QCOMPARE(NetdCaller(socket).ask("down\n"), "ok");
        QVERIFY(holding.waitForFinished(10000));
        QVERIFY(!killSwitchPresent());
    }

    void cleanupTestCase()
    {
        // Null when initTestCase skipped before it started netd.
        if (m_netd) {
            m_netd->kill();
            m_netd->waitForFinished(5000);
        }
    }
};

// The helper supplies the namespace; where that fails, namespaceError carries the reason and
// initTestCase skips.
int main(int argc, char **argv)
{
    return runInOwnNetworkNamespace<TestNetd>(argc, argv);
}

#include "tst_netd.moc"
