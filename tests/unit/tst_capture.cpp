/*
 * Checks a packet translator that lets a local TCP listener stand in for remote servers, and the
 * helpers that build datagram replies and refusals. The first part makes packets byte by byte and
 * has its own checksum code, so that results are judged independently of the translator. Most
 * tests hand such packets to a Capture, which copies them into one buffer; the translator rewrites
 * in place, and its verdict says whether to write, drop or treat the content as a datagram. A flow
 * has to be opened by a SYN from the application before segments from the listener translate. One
 * test instead runs real sockets over a TUN device, with pumpUntil moving the packets between
 * them.
 */
#include "CaptureNetwork.h"
#include "PacketTranslator.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace capture;
using namespace std::chrono_literals;

namespace capture {

char *toString(const Endpoint &endpoint)
{
    const std::span<const std::uint8_t> address = endpoint.address.view();
    const QByteArray text = QByteArray(reinterpret_cast<const char *>(address.data()), qsizetype(address.size())).toHex();
    // QTest releases the text with delete[], which is why it is a qstrdup copy and not a pointer
    // into a QByteArray that ends here.
    return qstrdup(text + ' ' + QByteArray::number(endpoint.port));
}

} // namespace capture

namespace {

// Packets the kernel wrote into a TUN device that had 198.18.0.1/24 and fd54:776b::1/64 and the
// default routes: a connect() to 93.184.216.34:80 and to [2001:db8::10]:8080, port-53 queries to
// 198.18.0.53 and fd54:776b::53, a datagram to 192.0.2.7:5000, and the router solicitation.
const QByteArray kernelSyn4 = QByteArray::fromHex("4500003c627540004006dc58c61200015db8d822d86c00500091115000000000a002faf01df10000020405b40402080aeab75dd7000000000103030a");
const QByteArray kernelSyn6 = QByteArray::fromHex("600008ef00280640fd54776b00000000000000000000000120010db8000000000000000000000010dd9e1f90aa0c454000000000a002fd20fa600000020405a00402080a6c165573000000000103030a");
const QByteArray kernelDns4 = QByteArray::fromHex("45000039e87040004011c5e8c6120001c61200359cf500350025f47c123401000001000000000000076578616d706c6503636f6d0000010001");
const QByteArray kernelDns6 = QByteArray::fromHex("6001cc4a00251140fd54776b000000000000000000000001fd54776b000000000000000000000053e360003500255098123401000001000000000000076578616d706c6503636f6d0000010001");
const QByteArray kernelUdp4 = QByteArray::fromHex("450000214752400040116b5fc6120001c00002079d391388000d832568656c6c6f");
const QByteArray kernelRouterSolicitation = QByteArray::fromHex("6000000000083afffe800000000000002fea706c6044359eff020000000000000000000000000002850046fe00000000");

// The two ports differ so that a packet from the IPv6 listener's port on the IPv4 side can be told
// from a real listener packet.
constexpr std::uint16_t listener4 = 40004;
constexpr std::uint16_t listener6 = 40006;
// A fixed instant: lifetimes are tested by adding seconds to it and passing the sum in, without
// waiting.
const Clock::time_point start = Clock::time_point{} + 24h;

const Address tun4 = Address::v4(network::tun4);
const Address fake4 = Address::v4(network::fake4);
const Address tun6 = Address::v6(network::tun6);
const Address fake6 = Address::v6(network::fake6);
const Address server4 = Address::v4({93, 184, 216, 34});
const Address server6 = Address::v6({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10});

QByteArray bytesOf(const Address &address)
{
    // The length comes from view(), not from the array, so an IPv4 address adds 4 bytes to a
    // header and an IPv6 one 16.
    return {reinterpret_cast<const char *>(address.bytes.data()), qsizetype(address.view().size())};
}

QByteArray bytesOf(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())};
}

// The span borrows the array's memory, so `bytes` has to outlive it and stay unmodified meanwhile.
std::span<const std::uint8_t> spanOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

std::optional<Packet> parse(const QByteArray &bytes)
{
    return parsePacket(spanOf(bytes));
}

QByteArray be16(quint16 value)
{
    const char bytes[] = {char(value >> 8), char(value)};
    // The explicit length keeps zero bytes: be16(80) is 00 50, which would be an empty string if
    // read up to its first zero.
    return QByteArray(bytes, 2);
}

QByteArray be32(quint32 value)
{
    return be16(quint16(value >> 16)) + be16(quint16(value));
}

// Takes a copy, so the shared sample packets stay intact. The replacement has the length of what
// it covers, so later offsets hold, and checksums are left as they were. A string literal passed
// as `with` ends at its first zero byte; values with zeros go through be16.
QByteArray patched(QByteArray bytes, qsizetype at, const QByteArray &with)
{
    return bytes.replace(at, with.size(), with);
}

/** The ones' complement sum of 16-bit words: 0xffff over a message that carries its right checksum. */
quint16 onesSum(const QByteArray &bytes)
{
    quint32 sum = 0;
    // An odd last byte counts as the high half of a word padded with zero: 12 34 56 sums as 0x1234
    // + 0x5600 = 0x6834.
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        sum += (quint32(quint8(bytes[i])) << 8) | (i + 1 < bytes.size() ? quint8(bytes[i + 1]) : 0);
    // Carries are added back in until none is left, since one fold can produce another: 0x1ffff
    // becomes 0x10000, and then 1.
    while (sum > 0xffff)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(sum);
}

/**
 * The checksum a TCP, UDP or ICMPv6 segment needs, with its pseudo-header of both addresses, laid
 * out as IPv6's (IPv4's sums the same); ICMP has none. Over a segment with its right checksum: 0.
 */
quint16 transportChecksum(const QByteArray &addresses, quint8 protocol, const QByteArray &segment)
{
    // IPv4's own layout has a 16-bit length and the protocol in the low byte of a word. The extra
    // words here are zero for segments below 64 KiB, so the sum is the same.
    const QByteArray pseudo = addresses + be32(quint32(segment.size())) + QByteArray(3, 0) + char(protocol);
    return ~onesSum((protocol == protocolIcmp ? QByteArray() : pseudo) + segment);
}

/** Recomputes the IPv4 header's checksum and the TCP, UDP, ICMP or ICMPv6 one in full. */
bool checksumsHold(const QByteArray &packet)
{
    // Reads the first byte unconditionally, so the packet must not be empty.
    const bool v4 = quint8(packet[0]) >> 4 == 4;
    const auto parsed = parse(packet);
    // What does not parse is one of the ICMP errors, built without options or extension headers.
    const qsizetype header = parsed ? qsizetype(parsed->headerLength) : (v4 ? 20 : 40);
    // Without a parse result the protocol is read from its fixed place: byte 9 in IPv4, byte 6
    // (next header) in IPv6.
    const quint8 protocol = parsed ? parsed->protocol : quint8(packet[v4 ? 9 : 6]);
    // Source and destination lie side by side, 8 bytes from offset 12 in IPv4 and 32 from offset 8
    // in IPv6, so one slice supplies the pseudo-header's addresses. The segment is taken to run to
    // the end of the array, so trailing bytes would spoil the sum.
    return (!v4 || onesSum(packet.left(header)) == 0xffff)
           && transportChecksum(packet.mid(v4 ? 12 : 8, v4 ? 8 : 32), protocol, packet.mid(header)) == 0;
}

/**
 * An IP packet around `transport`, its checksum at `checksumAt` filled in (none if negative).
 * `extra` is IPv4 options, or IPv6 extension headers chained from `firstExtension`.
 */
QByteArray ipPacket(const Address &source, const Address &destination, quint8 protocol, QByteArray transport,
                    qsizetype checksumAt, const QByteArray &extra = {}, quint8 firstExtension = 0)
{
    const QByteArray addresses = bytesOf(source) + bytesOf(destination);
    if (checksumAt >= 0) {
        // The checksum field inside `transport` has to be zero at this point, because it is part
        // of what is summed.
        const quint16 value = transportChecksum(addresses, protocol, transport);
        // In UDP a zero checksum field means that none was computed, so a computed 0 is sent as
        // 0xffff, which sums the same.
        transport.replace(checksumAt, 2, be16(value == 0 && protocol == protocolUdp ? 0xffff : value));
    }
    if (source.family == Family::V4) {
        // Options have to be a multiple of 4 bytes, as the header length is counted in 4-byte
        // words: 8 bytes of options turn 0x45 into 0x47, a 28-byte header.
        const quint16 length = quint16(20 + extra.size() + transport.size());
        QByteArray header = QByteArray(1, char(0x45 + extra.size() / 4)) + char(0) + be16(length) + QByteArray(4, 0)
                            + char(64) + char(protocol) + QByteArray(2, 0) + addresses + extra;
        // The sum runs over the finished header, options included, while its checksum at bytes 10
        // and 11 is still the zero placeholder.
        header.replace(10, 2, be16(~onesSum(header)));
        return header + transport;
    }
    // IPv6's length field leaves out the fixed 40 bytes but counts the extension headers. Whether
    // there are any is judged by `extra`, not by `firstExtension`, because 0 is itself a valid
    // header number, that of hop-by-hop options.
    return QByteArray(1, char(0x60)) + QByteArray(3, 0) + be16(quint16(extra.size() + transport.size()))
           + char(extra.isEmpty() ? protocol : firstExtension) + char(64) + addresses + extra + transport;
}

QByteArray tcpPacket(const Address &source, quint16 sourcePort, const Address &destination, quint16 destinationPort,
                     quint8 flags, quint32 sequence, quint32 acknowledgement, const QByteArray &payload = {},
                     const QByteArray &extra = {}, quint8 firstExtension = 0)
{
    // 0x50 is a data offset of 5 words, a 20-byte header without options. The four zero bytes
    // after the window are the checksum, at offset 16, and the urgent pointer.
    const QByteArray segment = be16(sourcePort) + be16(destinationPort) + be32(sequence) + be32(acknowledgement)
                               + char(0x50) + char(flags) + be16(65535) + QByteArray(4, 0) + payload;
    return ipPacket(source, destination, protocolTcp, segment, 16, extra, firstExtension);
}

QByteArray udpPacket(const Address &source, quint16 sourcePort, const Address &destination, quint16 destinationPort,
                     const QByteArray &payload, const QByteArray &extra = {}, quint8 firstExtension = 0)
{
    // The UDP length counts its own 8-byte header, so an empty payload still gives 8. The checksum
    // stays zero until ipPacket fills it in at offset 6.
    const QByteArray datagram = be16(sourcePort) + be16(destinationPort) + be16(quint16(8 + payload.size())) + be16(0);
    return ipPacket(source, destination, protocolUdp, datagram + payload, 6, extra, firstExtension);
}

/** An IPv6 extension header of (`units` + 1) * 8 bytes, padded with Pad1 options. */
QByteArray extension(quint8 next, quint8 units, quint8 segmentsLeft = 0)
{
    // The length byte leaves out the first 8 bytes, so 0 units make 8 bytes and 2 make 24. The
    // zero fill serves as Pad1 options.
    QByteArray header((units + 1) * 8, 0);
    header[0] = char(next);
    header[1] = char(units);
    // Segments left has a meaning in a routing header; elsewhere the default 0 leaves the byte as
    // padding.
    header[3] = char(segmentsLeft);
    return header;
}

/** The packet with its addresses, ports and checksums blanked: what a rewrite must leave alone. */
QByteArray rewriteKept(QByteArray bytes)
{
    // The packet has to parse, as value() throws otherwise. It also has to be TCP, since the last
    // replacement blanks the checksum 16 bytes into the transport header.
    const Packet packet = parse(bytes).value();
    const bool v4 = packet.family == Family::V4;
    bytes.replace(v4 ? 10 : 0, 2, QByteArray(2, 0));
    bytes.replace(sourceAddressOffset(packet.family), v4 ? 8 : 32, QByteArray(v4 ? 8 : 32, 0));
    // The two ports are the first 4 bytes after the IP header, and headerLength includes options
    // and extension headers.
    bytes.replace(packet.headerLength, 4, QByteArray(4, 0));
    return bytes.replace(packet.headerLength + 16, 2, QByteArray(2, 0));
}

/** The translator as the service holds it, with the buffer it reads each packet into. */
struct Capture
{
    // A new instance starts with no flows, so the first SYN of a family gets fake port 1. Several
    // tests count on that number.
    explicit Capture(FlowLimits limits = {})
        : translator(listener4, listener6, limits)
    {
    }

    /** Hands `packet` to the translator; returns what it writes back, empty for a drop or a DNS query. */
    QByteArray handle(const QByteArray &packet, Clock::time_point now = start)
    {
        // The packet must fit the 65535-byte buffer. Bytes beyond it stay from earlier calls, so
        // the length passed along is what bounds the packet.
        std::copy(packet.begin(), packet.end(), buffer.begin());
        verdict = translator.handle(buffer, std::size_t(packet.size()), now);
        const bool writes = verdict.action == Verdict::Action::Write;
        // Drop and Datagram both give an empty result, so a caller that has to tell them apart
        // looks at `verdict`.
        return writes ? bytesOf(std::span(buffer).first(verdict.length)) : QByteArray();
    }

    PacketTranslator translator;
    // Replies are built here too, which sets the limit for IPv6: 40 + 8 bytes of headers leave
    // 65487 for an answer.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65535);
    // The payload of its datagram points into `buffer`, so it has to be used or copied before the
    // next packet or a built reply overwrites it.
    Verdict verdict;
};

/** A socket address of `family` ("192.0.2.80" or "2001:db8::80" style text) and `port`. */
sockaddr_storage socketAddress(int family, const char *address, quint16 port)
{
    // The storage is large enough for either family, so callers can pass its full size as the
    // address length for both.
    sockaddr_storage storage{};
    if (family == AF_INET) {
        auto *v4 = reinterpret_cast<sockaddr_in *>(&storage);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        inet_pton(AF_INET, address, &v4->sin_addr);
    } else {
        auto *v6 = reinterpret_cast<sockaddr_in6 *>(&storage);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        inet_pton(AF_INET6, address, &v6->sin6_addr);
    }
    return storage;
}

/** The endpoint of a socket address, as the capture names it. */
Endpoint endpointOf(const sockaddr_storage &storage)
{
    // The IPv4 branch does not set the family and relies on V4 being the default of a new
    // Endpoint.
    Endpoint endpoint;
    if (storage.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&storage);
        std::memcpy(endpoint.address.bytes.data(), &v4->sin_addr, 4);
        endpoint.port = ntohs(v4->sin_port);
    } else {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&storage);
        endpoint.address.family = Family::V6;
        std::memcpy(endpoint.address.bytes.data(), &v6->sin6_addr, 16);
        endpoint.port = ntohs(v6->sin6_port);
    }
    return endpoint;
}

// Owns one descriptor and closes it on scope exit, which covers the early return of a failed
// QVERIFY. Copying is disabled because two owners would close the same number twice. A negative
// descriptor is held but not closed.
struct Socket
{
    explicit Socket(int fd)
        : fd(fd)
    {
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    ~Socket()
    {
        if (fd >= 0)
            close(fd);
    }
    int fd;
};

/**
 * Moves this process into a network namespace of its own with a TUN device set up as the
 * helper sets it up (addresses, MTU, default routes); its descriptor, or -1 without the rights.
 */
int ownCaptureDevice()
{
    // Comes before the device is opened, so that the device, its addresses and the default routes
    // land in the new namespace and leave the machine's own network alone. The `ip` processes
    // started below inherit it.
    if (unshare(CLONE_NEWNET) != 0)
        return -1;
    const int tun = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    ifreq request{};
    // With these flags a read gives one bare IP packet: no Ethernet header, and no packet
    // information in front. The translator expects the IP header at byte 0.
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strcpy(request.ifr_name, "tw0");
    if (tun < 0 || ioctl(tun, TUNSETIFF, &request) != 0)
        return -1;
    // The order matters: the default routes can be added only once the device is up. With "nodad"
    // the IPv6 address is usable at once, instead of staying tentative while duplicates are looked
    // for, so a bind to it does not fail.
    const QList<QStringList> commands{{"link", "set", "lo", "up"},
                                      {"addr", "add", "198.18.0.1/24", "dev", "tw0"},
                                      {"-6", "addr", "add", "fd54:776b::1/64", "dev", "tw0", "nodad"},
                                      {"link", "set", "tw0", "mtu", QString::number(network::mtu), "up"},
                                      {"route", "add", "default", "dev", "tw0"},
                                      {"-6", "route", "add", "default", "dev", "tw0"}};
    for (const QStringList &command : commands) {
        // A missing `ip` program counts as failure too, since execute() then returns a negative
        // code.
        if (QProcess::execute("ip", command) != 0)
            return -1;
    }
    return tun;
}

/**
 * Does what the tunnel service does with each packet the kernel writes into the TUN device
 * (answering each DNS query with its own bytes, refusing every other datagram) until `done` says
 * so; false after 5 s without.
 */
bool pumpUntil(int tun, PacketTranslator &translator, const std::function<bool()> &done)
{
    std::vector<std::uint8_t> buffer(65535);
    const QDeadlineTimer deadline(5000);
    // `done` runs on this same thread before each wait, so it must not block. It may have side
    // effects, such as accepting a connection or reading bytes, and is not called again once it
    // has returned true.
    while (!done()) {
        pollfd readable{tun, POLLIN, 0};
        if (deadline.hasExpired())
            return false;
        // The 10 ms timeout keeps `done` and the deadline being checked while the device is quiet.
        // A poll error takes the same way round and ends at the deadline.
        if (poll(&readable, 1, 10) <= 0)
            continue;
        const ssize_t read = ::read(tun, buffer.data(), buffer.size());
        if (read <= 0)
            continue;
        const Verdict verdict = translator.handle(buffer, std::size_t(read), Clock::now());
        // For a Write verdict this is the size of the packet rewritten in place. For a Datagram
        // the branches below build a new packet in the same buffer and replace the length; zero
        // means that nothing goes back.
        std::size_t length = verdict.length;
        if (verdict.action == Verdict::Action::Datagram && verdict.datagram.server.port == 53) {
            const std::vector<std::uint8_t> answer(verdict.datagram.payload.begin(), verdict.datagram.payload.end());
            length = buildReply(buffer, verdict.datagram, answer);
        } else if (verdict.action == Verdict::Action::Datagram) {
            length = buildPortUnreachable(buffer, verdict.datagram);
        }
        // Each write to a TUN device is one whole packet, so a short count is a failure and not
        // something to continue from.
        if (length > 0 && write(tun, buffer.data(), length) != ssize_t(length))
            return false;
    }
    return true;
}

// Names the exchange a flow has been through before its time starts to run. The values travel
// through the test table as int.
enum Ending { HandshakeUnanswered, EstablishedIdle, FinOneWay, FinBothWays, AppReset, ListenerReset, OpenedAgain };

} // namespace

/** The packet core of full-device mode: what each packet read from the TUN device becomes. */
class TestCapture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs the slot of the same name without "_data" once for each row added here.
    void tcpFlowsRoundTripThroughTheListener_data()
    {
        QTest::addColumn<QByteArray>("syn");
        QTest::addRow("IPv4 SYN from the kernel") << kernelSyn4;
        QTest::addRow("IPv6 SYN from the kernel") << kernelSyn6;
        // Four one-byte no-operation options make a 24-byte IP header, and the 3-byte payload
        // makes the checksum pad its last word.
        QTest::addRow("IPv4 with options, odd payload")
            << tcpPacket(tun4, 50001, server4, 80, tcp::syn, 7, 0, "abc", QByteArray(4, 1));
        // The chain starts with 8 bytes of hop-by-hop options (number 0) that lead to 16 bytes of
        // destination options (60), and those to TCP. The transport header therefore begins at 40
        // + 24 = 64.
        QTest::addRow("IPv6 behind destination and hop-by-hop options")
            << tcpPacket(tun6, 50002, server6, 443, tcp::syn, 9, 0, "hello", extension(60, 0) + extension(protocolTcp, 1), 0);
    }

    void tcpFlowsRoundTripThroughTheListener()
    {
        QFETCH(QByteArray, syn);
        const Packet app = parse(syn).value();
        const bool v4 = app.family == Family::V4;
        const Endpoint listener{v4 ? tun4 : tun6, v4 ? listener4 : listener6};
        Capture capture;

        // The SYN opens the flow. Its source becomes the fake address with a port that identifies
        // the flow, and its destination the listener.
        const QByteArray toListener = capture.handle(syn);
        const auto rewritten = parse(toListener);
        QVERIFY(rewritten);
        QCOMPARE(rewritten->source.address, v4 ? fake4 : fake6);
        QCOMPARE(rewritten->destination, listener);
        QVERIFY(checksumsHold(toListener));
        QCOMPARE(rewriteKept(toListener), rewriteKept(syn));

        const std::uint16_t fakePort = rewritten->source.port;
        // This is how the listener learns where the application wanted to go: it looks up the port
        // of its peer. value_or turns a missing flow into an empty endpoint, so the comparison
        // fails with readable output.
        QCOMPARE(capture.translator.destinationOf(fakePort, app.family).value_or(Endpoint{}), app.destination);
        // Fake ports are kept per family, so the same number has no meaning on the other side.
        QVERIFY(!capture.translator.destinationOf(fakePort, v4 ? Family::V6 : Family::V4));

        // The way back: a packet from the listener's endpoint to the fake one must reach the
        // application as if the real server had sent it.
        const QByteArray synAck = tcpPacket(listener.address, listener.port, rewritten->source.address, fakePort,
                                            tcp::syn | tcp::ack, 5000, app.sequence + 1, "reply");
        const QByteArray toApp = capture.handle(synAck);
        const auto restored = parse(toApp);
        QVERIFY(restored);
        QCOMPARE(restored->source, app.destination);
        QCOMPARE(restored->destination, app.source);
        QVERIFY(checksumsHold(toApp));
        QCOMPARE(rewriteKept(toApp), rewriteKept(synAck));
    }

    void dnsQueriesComeBackAnswered_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("answerSize"); // -1: the query's own bytes, still in the buffer
        QTest::addColumn<bool>("fits");
        QTest::addRow("IPv4 query from the kernel") << kernelDns4 << 45 << true;
        QTest::addRow("IPv6 query from the kernel") << kernelDns6 << 512 << true;
        QTest::addRow("IPv6 query behind hop-by-hop and destination options")
            << udpPacket(tun6, 40123, Address::v6(network::dns6), 53, "query!", extension(60, 1) + extension(protocolUdp, 0), 0)
            << 1 << true;
        QTest::addRow("answer taken from the buffer itself") << kernelDns4 << -1 << true;
        // 20 + 8 + 65507 = 65535, the most that IPv4's 16-bit total length can express; one byte
        // more has to be refused.
        QTest::addRow("largest IPv4 answer") << kernelDns4 << 65507 << true;
        QTest::addRow("IPv4 answer one byte too long") << kernelDns4 << 65508 << false;
        // Here the buffer is the limit, 40 + 8 + 65487 = 65535. IPv6's length field, which leaves
        // out the fixed header, would still have room.
        QTest::addRow("largest IPv6 answer the buffer holds") << kernelDns6 << 65487 << true;
        QTest::addRow("IPv6 answer one byte beyond the buffer") << kernelDns6 << 65488 << false;
    }

    void dnsQueriesComeBackAnswered()
    {
        QFETCH(QByteArray, packet);
        QFETCH(int, answerSize);
        QFETCH(bool, fits);
        const Packet query = parse(packet).value();
        Capture capture;

        QVERIFY(capture.handle(packet).isEmpty());
        QCOMPARE(capture.verdict.action, Verdict::Action::Datagram);
        QCOMPARE(capture.verdict.datagram.client, query.source);
        QCOMPARE(capture.verdict.datagram.server, query.destination);
        QCOMPARE(bytesOf(capture.verdict.datagram.payload), packet.mid(qsizetype(query.payloadOffset)));

        // The size -1 is a marker, so it is raised to 0 before it can turn into a huge unsigned
        // length.
        std::vector<std::uint8_t> ownAnswer(std::max(answerSize, 0));
        for (std::size_t i = 0; i < ownAnswer.size(); ++i)
            ownAnswer[i] = std::uint8_t(i * 7);
        const std::span<const std::uint8_t> answer = answerSize < 0 ? capture.verdict.datagram.payload : ownAnswer;
        // Copied before the reply is built: in the -1 row the answer lies in the buffer that
        // buildReply writes its headers and payload into.
        const QByteArray expectedPayload = bytesOf(answer);
        const std::size_t length = buildReply(capture.buffer, capture.verdict.datagram, answer);
        // A length of 0 is how buildReply reports an answer that does not fit.
        QCOMPARE(length != 0, fits);
        if (!fits)
            return;

        const QByteArray built = bytesOf(std::span(capture.buffer).first(length));
        const auto reply = parse(built);
        QVERIFY(reply);
        QCOMPARE(reply->protocol, protocolUdp);
        QCOMPARE(reply->source, query.destination);
        QCOMPARE(reply->destination, query.source);
        QCOMPARE(built.mid(qsizetype(reply->payloadOffset)), expectedPayload);
        QVERIFY(checksumsHold(built));
    }

    void theKernelsTrafficGoesThroughTheCapture_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<QByteArray>("tun");
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("resolver");
        QTest::addRow("IPv4") << AF_INET << QByteArray("198.18.0.1") << QByteArray("192.0.2.80") << QByteArray("198.18.0.53");
        QTest::addRow("IPv6") << AF_INET6 << QByteArray("fd54:776b::1") << QByteArray("2001:db8::80")
                              << QByteArray("fd54:776b::53");
    }

    void theKernelsTrafficGoesThroughTheCapture()
    {
        QFETCH(int, family);
        QFETCH(QByteArray, tun);
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, resolver);
        // Made once and shared by both rows, as a second call would move the test into yet another
        // namespace. A failure is remembered too, so both rows are skipped.
        static const int device = ownCaptureDevice();
        if (device < 0)
            QSKIP("making a TUN device in a network namespace of its own needs root");

        // The sockets are non-blocking because this one thread also has to move their packets; a
        // blocking accept or read would wait for a packet that nobody carries.
        const Socket listener(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        // Port 0 lets the kernel choose a free port; getsockname below reads the choice back into
        // `bound`.
        sockaddr_storage bound = socketAddress(family, tun.constData(), 0);
        socklen_t size = sizeof bound;
        QCOMPARE(bind(listener.fd, reinterpret_cast<sockaddr *>(&bound), size), 0);
        QCOMPARE(listen(listener.fd, 8), 0);
        QCOMPARE(getsockname(listener.fd, reinterpret_cast<sockaddr *>(&bound), &size), 0);
        const quint16 listenerPort = endpointOf(bound).port;
        // One port serves for both families, since a row uses just one of them.
        PacketTranslator translator(listenerPort, listenerPort);

        // An application's connection reaches the listener from the fake address.
        const Socket app(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const sockaddr_storage target = socketAddress(family, server.constData(), 443);
        // The call cannot complete yet: the SYN waits in the TUN device until pumpUntil reads it.
        QCOMPARE(::connect(app.fd, reinterpret_cast<const sockaddr *>(&target), sizeof target), -1);
        QCOMPARE(errno, EINPROGRESS);
        sockaddr_storage peer{};
        int accepted = -1;
        // Tried again between packets until the handshake is through; `peer` then holds the
        // address the listener sees, which should be the fake one.
        const auto listenerAccepted = [&] {
            socklen_t peerSize = sizeof peer;
            auto *peerAddress = reinterpret_cast<sockaddr *>(&peer);
            accepted = accept4(listener.fd, peerAddress, &peerSize, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return accepted >= 0;
        };
        QVERIFY(pumpUntil(device, translator, listenerAccepted));
        const Socket served(accepted);
        const Endpoint fake = endpointOf(peer);
        QCOMPARE(fake.address, family == AF_INET ? fake4 : fake6);
        QCOMPARE(translator.destinationOf(fake.port, fake.address.family).value_or(Endpoint{}), endpointOf(target));

        // Bytes cross both ways, more in one write than an Ethernet frame carries.
        const QByteArray request(20000, 'q');
        // The send buffer has to take all 20000 bytes at once, as nothing is pumped during this
        // call and a short write fails the check.
        QCOMPARE(write(app.fd, request.constData(), request.size()), request.size());
        QByteArray received;
        const auto requestArrived = [&] {
            char chunk[65536];
            const ssize_t read = ::read(served.fd, chunk, sizeof chunk);
            received += QByteArray(chunk, read > 0 ? read : 0);
            // Surplus bytes also end the wait, and the comparison after it then catches them.
            return received.size() >= request.size();
        };
        QVERIFY(pumpUntil(device, translator, requestArrived));
        QCOMPARE(received, request);
        QCOMPARE(write(served.fd, "answer", 6), 6);
        // The zero fill ends the text after the 6 bytes read, so the array can be compared as a
        // string.
        char answer[16] = {};
        const auto answerArrived = [&] { return read(app.fd, answer, sizeof answer) == 6; };
        QVERIFY(pumpUntil(device, translator, answerArrived));
        QCOMPARE(QByteArray(answer), QByteArray("answer"));

        // A DNS query comes back answered from its server; another datagram is refused.
        const Socket dns(socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const sockaddr_storage resolverAddress = socketAddress(family, resolver.constData(), 53);
        const auto *resolverSocketAddress = reinterpret_cast<const sockaddr *>(&resolverAddress);
        QCOMPARE(sendto(dns.fd, "query", 5, 0, resolverSocketAddress, sizeof resolverAddress), 5);
        char reply[16] = {};
        sockaddr_storage from{};
        const auto replyArrived = [&] {
            socklen_t fromSize = sizeof from;
            return recvfrom(dns.fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr *>(&from), &fromSize) == 5;
        };
        QVERIFY(pumpUntil(device, translator, replyArrived));
        QCOMPARE(QByteArray(reply), QByteArray("query"));
        // The reply has to come from the very endpoint that was asked, or a resolver would ignore
        // it.
        QCOMPARE(endpointOf(from), endpointOf(resolverAddress));

        const Socket refused(socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        const sockaddr_storage discard = socketAddress(family, server.constData(), 9);
        // Connecting the UDP socket sends nothing, but it makes the kernel report an ICMP error
        // for this destination as ECONNREFUSED on a later call.
        QCOMPARE(::connect(refused.fd, reinterpret_cast<const sockaddr *>(&discard), sizeof discard), 0);
        QCOMPARE(send(refused.fd, "x", 1, 0), 1);
        // Until the error arrives, recv fails with EAGAIN, so a negative result alone is not
        // enough.
        const auto refusalArrived = [&] { return recv(refused.fd, reply, sizeof reply, 0) < 0 && errno == ECONNREFUSED; };
        QVERIFY(pumpUntil(device, translator, refusalArrived));
    }

    void answerWhoseChecksumComesToZeroCarriesOnes_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addRow("IPv4") << kernelDns4;
        QTest::addRow("IPv6") << kernelDns6;
    }

    void answerWhoseChecksumComesToZeroCarriesOnes()
    {
        QFETCH(QByteArray, packet);
        Capture capture;
        capture.handle(packet);
        const Datagram query = capture.verdict.datagram;
        // The last two bytes bring the sum of all but the checksum to 0xffff, whose complement is 0.
        QByteArray answer = QByteArray("answer") + QByteArray(2, 0);
        const QByteArray header = be16(query.server.port) + be16(query.client.port) + be16(quint16(8 + answer.size()));
        const QByteArray addresses = bytesOf(query.server.address) + bytesOf(query.client.address);
        // If everything else sums to 0x1234, the last word becomes 0xedcb and the total 0xffff.
        // This needs the answer's length to be even, here 6 + 2, so that its last two bytes form
        // one word of the sum.
        answer.replace(answer.size() - 2, 2, be16(transportChecksum(addresses, protocolUdp, header + be16(0) + answer)));

        const std::size_t length = buildReply(capture.buffer, query, spanOf(answer));
        const QByteArray built = bytesOf(std::span(capture.buffer).first(length));
        // The checksum is the last field of the UDP header, so it sits in the two bytes just
        // before the answer.
        QCOMPARE(built.mid(built.size() - answer.size() - 2, 2), be16(0xffff));
        QVERIFY(checksumsHold(built));
    }

    void datagramsTheTunnelRefusesGetPortUnreachable_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<int>("quoted");
        QTest::addRow("IPv4 datagram from the kernel") << kernelUdp4 << 8;
        // The quote is rebuilt with a plain 20-byte header, so the 8 option bytes do not come
        // back. For IPv4 the quote ends after the 8-byte UDP header.
        QTest::addRow("IPv4 datagram with options") << udpPacket(tun4, 5000, Address::v4({192, 0, 2, 7}), 9, "x", QByteArray(8, 1)) << 8;
        QTest::addRow("IPv6 datagram") << udpPacket(tun6, 5000, server6, 9, "hello") << 13;
        // An ICMPv6 error is kept within the minimum MTU of 1280: minus 40 for its IP header, 8
        // for its ICMPv6 header and 40 for the quoted IP header, 1192 bytes remain.
        QTest::addRow("IPv6 datagram beyond the minimum MTU") << udpPacket(tun6, 5000, server6, 9, QByteArray(3000, 'd')) << 1192;
    }

    void datagramsTheTunnelRefusesGetPortUnreachable()
    {
        // The service knows a refused datagram only by its endpoints and payload: the error
        // quotes it rebuilt, as the application sent it.
        QFETCH(QByteArray, packet);
        QFETCH(int, quoted);
        const Packet datagram = parse(packet).value();
        const bool v4 = datagram.family == Family::V4;
        const int header = v4 ? 20 : 40;
        Capture capture;
        QVERIFY(capture.handle(packet).isEmpty());
        QCOMPARE(capture.verdict.action, Verdict::Action::Datagram);

        const std::size_t length = buildPortUnreachable(capture.buffer, capture.verdict.datagram);
        const QByteArray error = bytesOf(std::span(capture.buffer).first(length));
        QCOMPARE(error.size(), header + 8 + header + quoted);
        QCOMPARE(quint8(error[v4 ? 9 : 6]), v4 ? protocolIcmp : protocolIcmp6);
        // The error comes from the refused destination back to the sender, so its addresses are
        // those of the datagram swapped; the quote inside keeps them in their first order.
        QCOMPARE(error.mid(v4 ? 12 : 8, v4 ? 8 : 32), bytesOf(datagram.destination.address) + bytesOf(datagram.source.address));
        QCOMPARE(quint8(error[header]), v4 ? 3 : 1);     // destination unreachable
        QCOMPARE(quint8(error[header + 1]), v4 ? 3 : 4); // port unreachable
        const QByteArray quote = error.mid(header + 8);
        QCOMPARE(quote.mid(v4 ? 12 : 8, v4 ? 8 : 32), bytesOf(datagram.source.address) + bytesOf(datagram.destination.address));
        // The UDP header starts 8 bytes before the payload, whatever options precede it, so this
        // compares the rebuilt header, checksum included, and the payload up to the cut.
        QCOMPARE(quote.mid(header), packet.mid(qsizetype(datagram.payloadOffset) - 8, quoted));
        QVERIFY(checksumsHold(error));
    }

    void packetsTheCaptureDoesNotTakeAreDropped_data()
    {
        QTest::addColumn<QByteArray>("packet");
        const QByteArray syn4 = kernelSyn4;
        QTest::addRow("nothing") << QByteArray();
        QTest::addRow("IPv4 header cut short") << syn4.left(19);
        // The low half of the first byte counts 4-byte words: 0x44 claims a 16-byte header, and
        // 0x4f in the next row one of 60 bytes.
        QTest::addRow("IPv4 header length below 20") << patched(syn4, 0, "\x44");
        QTest::addRow("IPv4 options over the TCP header") << patched(syn4, 0, "\x4f");
        QTest::addRow("IPv4 total length beyond the bytes read") << syn4.left(59);
        QTest::addRow("IPv4 total length inside its header") << patched(syn4, 2, be16(19));
        // 0x2000 is the more-fragments flag with offset 0; the next row has offset 1, which is 8
        // bytes into a packet. Later fragments carry no ports to match a flow by.
        QTest::addRow("IPv4 first fragment") << patched(syn4, 6, be16(0x2000));
        QTest::addRow("IPv4 later fragment") << patched(syn4, 6, be16(0x0001));
        // Byte 32 is 12 into the TCP header, where the high half counts 4-byte words: 0x40 claims
        // 16 bytes, below the minimum of 20, and 0xf0 claims 60.
        QTest::addRow("TCP data offset below its header") << patched(syn4, 32, "\x40");
        QTest::addRow("TCP data offset beyond the segment") << patched(syn4, 32, "\xf0");
        QTest::addRow("IP version 5") << patched(syn4, 0, "\x55");
        QTest::addRow("ICMPv6 from the kernel") << kernelRouterSolicitation;
        // The explicit length of 8 is needed because the message contains zero bytes.
        QTest::addRow("IPv4 echo request") << ipPacket(tun4, server4, protocolIcmp, QByteArray("\x08\0\0\0\0\1\0\1", 8), 2);
        QTest::addRow("IPv6 payload length beyond the bytes read") << kernelSyn6.left(79);
        // The fragment header is refused even though its offset and more-fragments flag are zero,
        // which makes it a whole packet.
        QTest::addRow("IPv6 fragment header")
            << tcpPacket(tun6, 50000, server6, 443, tcp::syn, 1, 0, {}, extension(protocolTcp, 0), 44);
        // With a segment left, the destination in the IP header is only a stop on the way, not the
        // final one.
        QTest::addRow("IPv6 routing header with segments left")
            << tcpPacket(tun6, 50000, server6, 443, tcp::syn, 1, 0, {}, extension(protocolTcp, 2, 1), 43);
        // A length byte of 9 claims (9 + 1) * 8 = 80 bytes, while 8 + 20 follow the fixed header.
        QTest::addRow("IPv6 extension header beyond the packet")
            << tcpPacket(tun6, 50000, server6, 443, tcp::syn, 1, 0, {}, patched(extension(protocolTcp, 0), 1, "\x09"), 0);
        // The next header says hop-by-hop options, but only 4 bytes follow, less than the 8 of the
        // smallest extension header.
        QTest::addRow("IPv6 extension header cut short") << ipPacket(tun6, server6, 0, QByteArray(4, 0), -1);
        QByteArray chain;
        for (int i = 0; i < maxExtensionHeaders; ++i)
            chain += extension(60, 0);
        // The loop fills the permitted number of headers, and the one appended here exceeds it by
        // one. The chain is otherwise valid, so the count alone decides.
        QTest::addRow("IPv6 chain of extension headers one too long")
            << tcpPacket(tun6, 50000, server6, 443, tcp::syn, 1, 0, {}, chain + extension(protocolTcp, 0), 60);
        // Offset 24 is the UDP length, 4 bytes past a 20-byte IP header. The field has to match
        // the datagram exactly, so both too long and too short are refused.
        QTest::addRow("UDP length beyond the datagram") << patched(kernelDns4, 24, be16(0x26));
        QTest::addRow("UDP length short of the datagram") << patched(kernelDns4, 24, be16(0x24));
        // The checksum is optional for UDP over IPv4, but a zero one over IPv6 is refused.
        QTest::addRow("IPv6 UDP without a checksum") << patched(kernelDns6, 46, be16(0));
        QTest::addRow("UDP to a multicast group") << udpPacket(tun4, 5353, Address::v4({224, 0, 0, 251}), 5353, "q");
        QTest::addRow("UDP to IPv4's broadcast") << udpPacket(tun4, 68, Address::v4({255, 255, 255, 255}), 67, "q");
        QTest::addRow("UDP to IPv6's all nodes")
            << udpPacket(tun6, 5000, Address::v6({0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), 9, "q");
        QTest::addRow("UDP to the fake address") << udpPacket(tun4, 5000, fake4, 9, "q");
        QTest::addRow("TCP to the TUN's own address") << tcpPacket(tun4, 50000, tun4, 443, tcp::syn, 1, 0);
        QTest::addRow("TCP from the fake address") << tcpPacket(fake6, 50000, server6, 443, tcp::syn, 1, 0);
        // Unlike other segments without a flow, a reset gets no reset in answer, as two ends could
        // otherwise keep answering each other.
        QTest::addRow("reset of a flow that is not there") << tcpPacket(tun4, 50009, server4, 443, tcp::rst | tcp::ack, 5, 6);
        QTest::addRow("listener to a fake port with no flow") << tcpPacket(tun4, listener4, fake4, 2, tcp::ack, 1, 1);
        QTest::addRow("IPv6 listener to a fake port with no flow") << tcpPacket(tun6, listener6, fake6, 2, tcp::ack, 1, 1);
        // This row and the next two aim at fake port 1, which the test has opened, so they are
        // dropped for their protocol or source port and not for want of a flow.
        QTest::addRow("UDP from the listener's port to a live fake port") << udpPacket(tun4, listener4, fake4, 1, "q");
        QTest::addRow("another port of the TUN to a live fake port") << tcpPacket(tun4, 1234, fake4, 1, tcp::ack, 1, 1);
        QTest::addRow("IPv6 listener's port on the IPv4 side") << tcpPacket(tun4, listener6, fake4, 1, tcp::ack, 1, 1);
    }

    void packetsTheCaptureDoesNotTakeAreDropped()
    {
        QFETCH(QByteArray, packet);
        Capture capture;
        // One live flow per family, on fake port 1.
        QVERIFY(!capture.handle(tcpPacket(tun4, 40000, server4, 443, tcp::syn, 1, 0)).isEmpty());
        QVERIFY(!capture.handle(tcpPacket(tun6, 40000, server6, 443, tcp::syn, 1, 0)).isEmpty());
        QVERIFY(capture.translator.destinationOf(1, Family::V4));

        QVERIFY(capture.handle(packet).isEmpty());
        QCOMPARE(capture.verdict.action, Verdict::Action::Drop);
        // A dropped packet has to be left untouched in the buffer, with no half-made rewrite.
        QCOMPARE(bytesOf(std::span(capture.buffer).first(std::size_t(packet.size()))), packet);
        // Port 2 would be the next one given out, so its absence shows that the refused packet
        // opened no flow.
        QVERIFY(!capture.translator.destinationOf(2, Family::V4));
        QVERIFY(!capture.translator.destinationOf(2, Family::V6));
    }

    void segmentsWithoutAFlowAreReset_data()
    {
        QTest::addColumn<QByteArray>("packet");
        QTest::addColumn<bool>("tableFull");
        QTest::addColumn<int>("occupied"); // sequence space the segment took; -1 when the reset answers its ACK
        // A segment with an ACK is answered by a bare reset whose sequence number is the
        // acknowledged one, here 5000.
        QTest::addRow("IPv4 data of a flow that is not there")
            << tcpPacket(tun4, 50000, server4, 443, tcp::ack, 1000, 5000, "0123456789") << false << -1;
        // Without an ACK, the reset has to acknowledge what the segment occupied: 3 bytes of data
        // and 1 for the FIN, so 7 + 4 = 11.
        QTest::addRow("IPv6 FIN without ACK of a flow that is not there")
            << tcpPacket(tun6, 50000, server6, 443, tcp::fin, 7, 0, "abc") << false << 4;
        QTest::addRow("IPv4 SYN beyond the cap") << kernelSyn4 << true << 1;
        QTest::addRow("IPv6 SYN beyond the cap") << kernelSyn6 << true << 1;
    }

    void segmentsWithoutAFlowAreReset()
    {
        QFETCH(QByteArray, packet);
        QFETCH(bool, tableFull);
        QFETCH(int, occupied);
        const Packet segment = parse(packet).value();
        const bool v4 = segment.family == Family::V4;
        // With room for a single flow, the one opened below fills the table.
        Capture capture(FlowLimits{.maxFlows = 1});
        if (tableFull)
            QVERIFY(!capture.handle(tcpPacket(v4 ? tun4 : tun6, 1, v4 ? server4 : server6, 1, tcp::syn, 1, 0)).isEmpty());

        const QByteArray reset = capture.handle(packet);
        const auto answer = parse(reset);
        QVERIFY(answer);
        // An IP header plus a 20-byte TCP header, with neither options nor payload: 20 + 20 and 40
        // + 20.
        QCOMPARE(qsizetype(reset.size()), v4 ? 40 : 60);
        QCOMPARE(answer->source, segment.destination);
        QCOMPARE(answer->destination, segment.source);
        QCOMPARE(answer->tcpFlags, occupied < 0 ? tcp::rst : std::uint8_t(tcp::rst | tcp::ack));
        QCOMPARE(answer->sequence, occupied < 0 ? segment.acknowledgement : 0u);
        QCOMPARE(answer->acknowledgement, occupied < 0 ? 0u : segment.sequence + std::uint32_t(occupied));
        QVERIFY(checksumsHold(reset));
    }

    void flowsEndWhenTheirTimeRunsOut_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<bool>("v6");
        QTest::addColumn<int>("lifetime"); // seconds after the last segment
        QTest::addColumn<bool>("lingers"); // late segments translate but do not stretch it
        // A flow that has not been answered gets 240 seconds, an established one 7440, and one
        // that was closed both ways or reset 60.
        QTest::addRow("IPv4 handshake unanswered") << int(HandshakeUnanswered) << false << 4 * 60 << false;
        QTest::addRow("IPv6 established, then idle") << int(EstablishedIdle) << true << 124 * 60 << false;
        QTest::addRow("IPv4 closed one way only") << int(FinOneWay) << false << 124 * 60 << false;
        QTest::addRow("IPv6 closed both ways") << int(FinBothWays) << true << 60 << true;
        QTest::addRow("IPv4 reset by the application") << int(AppReset) << false << 60 << true;
        QTest::addRow("IPv6 reset by the listener") << int(ListenerReset) << true << 60 << true;
        // A new SYN on a closed flow starts over, so the 240 seconds of an unanswered handshake
        // apply again and not the 60 of a closed flow.
        QTest::addRow("IPv4 closed, then opened again") << int(OpenedAgain) << false << 4 * 60 << false;
    }

    void flowsEndWhenTheirTimeRunsOut()
    {
        QFETCH(int, ending);
        QFETCH(bool, v6);
        QFETCH(int, lifetime);
        QFETCH(bool, lingers);
        const Family family = v6 ? Family::V6 : Family::V4;
        const Endpoint listener{v6 ? tun6 : tun4, v6 ? listener6 : listener4};
        const Address server = v6 ? server6 : server4;
        Capture capture(FlowLimits{.maxFlows = 1});
        // Gives back what the translator would write, parsed, or nothing for a drop, so a plain
        // QVERIFY shows that a segment was translated.
        const auto fromApp = [&](quint16 port, quint8 flags, Clock::time_point now) {
            return parse(capture.handle(tcpPacket(listener.address, port, server, 443, flags, 100, 501), now));
        };
        // Addresses fake port 1, the one the first flow gets, and runs at `start`, so the lifetime
        // counts from there.
        const auto fromListener = [&](quint8 flags) {
            return parse(capture.handle(tcpPacket(listener.address, listener.port, v6 ? fake6 : fake4, 1, flags, 500, 101)));
        };

        QCOMPARE(fromApp(50000, tcp::syn, start).value().source.port, 1);
        if (ending != HandshakeUnanswered) {
            QVERIFY(fromListener(tcp::syn | tcp::ack));
            QVERIFY(fromApp(50000, tcp::ack, start));
        }
        if (ending == FinOneWay || ending == FinBothWays || ending == OpenedAgain)
            QVERIFY(fromApp(50000, tcp::fin | tcp::ack, start));
        if (ending == FinBothWays || ending == OpenedAgain)
            QVERIFY(fromListener(tcp::fin | tcp::ack));
        // The same application endpoint opens again and keeps its fake port instead of using up a
        // new one.
        if (ending == OpenedAgain)
            QCOMPARE(fromApp(50000, tcp::syn, start).value().source.port, 1);
        if (ending == AppReset)
            QVERIFY(fromApp(50000, tcp::rst, start));
        if (ending == ListenerReset)
            QVERIFY(fromListener(tcp::rst));

        // One second before the end, so the checks here and those a second later enclose the exact
        // limit.
        const Clock::time_point last = start + std::chrono::seconds(lifetime) - 1s;
        // Tried just for lingering flows, where a late segment must not extend the time; on other
        // flows it would restart the lifetime and upset the checks below.
        if (lingers)
            QCOMPARE(fromApp(50000, tcp::ack, last).value().destination, listener);
        QCOMPARE(capture.translator.expire(last), 0u);
        QVERIFY(capture.translator.destinationOf(1, family));
        // The flow keeps its place: the table is full for another one.
        QCOMPARE(fromApp(50001, tcp::syn, last).value().tcpFlags, std::uint8_t(tcp::rst | tcp::ack));

        // The limit itself counts as expired, and exactly one flow is removed.
        QCOMPARE(capture.translator.expire(last + 1s), 1u);
        QVERIFY(!capture.translator.destinationOf(1, family));
        // The SYN that was answered with a reset a second ago now opens a flow, because expiry has
        // freed the only place.
        const auto next = fromApp(50001, tcp::syn, last + 1s);
        QCOMPARE(next.value().destination, listener);
        QVERIFY(next->source.port != 1); // a freed port waits behind the fresh ones
    }
};

// Provides a main() without a GUI application, so no display is needed. The class is declared in a
// source file, so its moc output has to be included below it.
QTEST_GUILESS_MAIN(TestCapture)
#include "tst_capture.moc"
