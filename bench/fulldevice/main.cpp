// Full-device mode against the SOCKS5 path of the same tunnel, in network namespaces of the
// bench's own (root), with the real tunnel service, network helper and relay (tests/e2e's rig):
//   - one large download captured in full-device mode against the same download through the
//     SOCKS5 proxy, in interleaved rounds, medians (goal: captured ≥ 0.9× SOCKS5);
//   - idle connections held at once (goal: 5,000 captured, past one link's stream cap) and the
//     tunnel service's memory per idle connection, captured against SOCKS5, each on a freshly
//     started service;
//   - a DNS query through the tunnel against the direct one and one round trip of the tunnel
//     (goal: median ≤ direct + round trip + 2 ms).
//   bench_full_device [bytes] [rounds] [idle connections]
#include "FullDeviceRig.h"
#include "Median.h"
#include "support/OwnNetworkNamespace.h"

#include <QCoreApplication>
#include <QTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr quint16 sourcePort = 19100;
constexpr quint16 echoPort = 19101;
constexpr quint16 idlePort = 19102;
constexpr int queries = 200;
constexpr int socketTimeLimitMs = 10000;
using Clock = std::chrono::steady_clock;

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool waitFor(int fd, short events)
{
    pollfd watched{fd, events, 0};
    return ::poll(&watched, 1, socketTimeLimitMs) == 1;
}

sockaddr_in addressOf(const char *ip, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, ip, &address.sin_addr);
    return address;
}

int connectTo(const char *ip, quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = addressOf(ip, port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

bool sendAll(int fd, const void *bytes, std::size_t size)
{
    return ::send(fd, bytes, size, MSG_NOSIGNAL) == ssize_t(size);
}

bool receiveExactly(int fd, void *bytes, std::size_t size)
{
    auto *at = static_cast<char *>(bytes);
    while (size > 0) {
        if (!waitFor(fd, POLLIN))
            return false;
        const ssize_t got = ::recv(fd, at, size, 0);
        if (got <= 0)
            return false;
        at += got;
        size -= std::size_t(got);
    }
    return true;
}

/** A query for page.far.test's A record with id `id`. */
QByteArray dnsQuery(quint16 id)
{
    QByteArray query;
    query.append(char(id >> 8)).append(char(id & 0xff)).append("\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10);
    for (const QByteArray &label : QByteArray(FullDeviceRig::pageHost).split('.'))
        query.append(char(label.size())).append(label);
    query.append("\x00\x00\x01\x00\x01", 5);
    return query;
}

/** Median microseconds of `queries` sequential UDP queries to `server`, or -1 when one is not answered. */
double dnsMedian(const char *server)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = addressOf(server, 53);
    ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    std::vector<double> micros;
    for (int i = 0; i < queries; ++i) {
        const QByteArray query = dnsQuery(quint16(i));
        char answer[1500];
        const auto start = Clock::now();
        if (!sendAll(fd, query.data(), std::size_t(query.size())) || !waitFor(fd, POLLIN) || ::recv(fd, answer, sizeof answer, 0) < 12
            || answer[0] != query[0] || answer[1] != query[1]) {
            ::close(fd);
            return -1;
        }
        micros.push_back(microsSince(start));
    }
    ::close(fd);
    return median(micros);
}

/** Median microseconds of a one-byte round trip on one captured connection to the far echo. */
double tunnelRoundTrip()
{
    const int fd = connectTo(FarSide::publicAddress4, echoPort);
    std::vector<double> micros;
    for (int i = 0; fd >= 0 && i < queries; ++i) {
        char byte = 'x';
        const auto start = Clock::now();
        if (!sendAll(fd, &byte, 1) || !receiveExactly(fd, &byte, 1))
            break;
        micros.push_back(microsSince(start));
    }
    if (fd >= 0)
        ::close(fd);
    return micros.size() == std::size_t(queries) ? median(micros) : -1;
}

/** Gbit/s of one download of `bytes` by curl, with `proxy` arguments or none; -1 when it fell short. */
double download(qint64 bytes, const QStringList &proxy)
{
    const QString url = QStringLiteral("http://%1:%2/big").arg(FarSide::publicAddress4).arg(sourcePort);
    const RunResult result = runCommand(QStringList{"curl", "-sS", "-o", "/dev/null", "-w", "%{speed_download} %{size_download}", "--max-time", "300"} + proxy + QStringList{url}, 310000);
    const QList<QByteArray> figures = result.output.trimmed().split(' ');
    if (!result.ok() || figures.size() != 2 || figures[1].toLongLong() != bytes)
        return -1;
    return figures[0].toDouble() * 8 / 1e9;
}

/** A listening socket made inside the far side's namespace (the calling thread visits it). */
int listenInside(qint64 farPid, quint16 port)
{
    const int own = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const int far = ::open(QStringLiteral("/proc/%1/ns/net").arg(farPid).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    int listener = -1;
    if (own >= 0 && far >= 0 && ::setns(far, CLONE_NEWNET) == 0) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in address = addressOf(FarSide::publicAddress4, port);
        if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(listener, 4096) != 0) {
            ::close(listener);
            listener = -1;
        }
        ::setns(own, CLONE_NEWNET);
    }
    for (const int fd : {own, far}) {
        if (fd >= 0)
            ::close(fd);
    }
    return listener;
}

/** Opens one connection to the far listener, directly (captured) or through SOCKS5, and proves it reaches it. */
bool openIdle(bool socks, int listener, std::vector<int> &held)
{
    const int fd = socks ? connectTo("127.0.0.1", 10801) : connectTo(FarSide::publicAddress4, idlePort);
    if (fd < 0)
        return false;
    held.push_back(fd);
    if (socks) {
        const unsigned char greeting[] = {5, 1, 0};
        unsigned char request[] = {5, 1, 0, 1, 203, 0, 113, 10, idlePort >> 8, idlePort & 0xff};
        unsigned char reply[10];
        if (!sendAll(fd, greeting, sizeof greeting) || !receiveExactly(fd, reply, 2) || !sendAll(fd, request, sizeof request)
            || !receiveExactly(fd, reply, 10) || reply[1] != 0)
            return false;
    }
    char byte = 'x';
    if (!sendAll(fd, &byte, 1) || !waitFor(listener, POLLIN))
        return false;
    const int far = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (far < 0)
        return false;
    held.push_back(far);
    return receiveExactly(far, &byte, 1);
}

/** KiB the tunnel service grows per idle connection, on a service started afresh; -1 on failure. */
double idleCost(FullDeviceRig &rig, bool socks, int connections, int listener)
{
    rig.service().kill();
    if (!rig.startService().isEmpty())
        return -1;
    const auto connected = rig.connectFullDevice(false);
    if (!connected || !hasStatus(*connected, 2))
        return -1;
    const qint64 pid = rig.service().process().processId();
    QTest::qWait(500);
    const qint64 before = residentKiB(pid);
    std::vector<int> held;
    bool ok = true;
    for (int i = 0; ok && i < connections; ++i)
        ok = openIdle(socks, listener, held);
    QTest::qWait(500);
    const qint64 after = residentKiB(pid);
    for (const int fd : held)
        ::close(fd);
    rig.channel().call(QStringLiteral("stop"));
    return ok ? double(after - before) / connections : -1;
}

void goal(const char *what, double figure, bool atMost, double bound)
{
    const bool met = atMost ? figure <= bound : figure >= bound;
    std::printf("  %-8s %s: %.2f (goal %s %.2f)\n", met ? "met" : "not met", what, figure, atMost ? "≤" : "≥", bound);
}

int run(qint64 bytes, int rounds, int connections)
{
    FullDeviceRig rig;
    if (const QString error = rig.setUp(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    FarSide &far = rig.far();
    if (const QString error = far.start(QStringLiteral(TARNWICK_BENCH_HELPER), {"source", QString::number(sourcePort), QString::number(bytes), FarSide::publicAddress4},
                                        QStringLiteral("ready"));
        !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    if (const QString error = far.start(QStringLiteral("socat"), {QStringLiteral("TCP-LISTEN:%1,bind=%2,fork,reuseaddr").arg(echoPort).arg(FarSide::publicAddress4), "PIPE"});
        !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QTest::qWait(300);

    const double directDns = dnsMedian(FarSide::publicAddress4);
    const auto connected = rig.connectFullDevice(false);
    if (!connected || !hasStatus(*connected, 2)) {
        std::fprintf(stderr, "full-device mode did not connect\n");
        return 1;
    }
    const double capturedDns = dnsMedian("192.0.2.53");
    const double roundTrip = tunnelRoundTrip();

    std::vector<double> captured, socks;
    for (int round = 0; round < rounds; ++round) {
        captured.push_back(download(bytes, {}));
        socks.push_back(download(bytes, {"--socks5-hostname", "127.0.0.1:10801"}));
    }
    rig.channel().call(QStringLiteral("stop"));
    const std::pair<bool, const char *> failures[] = {
        {std::count(captured.begin(), captured.end(), -1) > 0, "a captured download fell short"},
        {std::count(socks.begin(), socks.end(), -1) > 0, "a download through SOCKS5 fell short"},
        {directDns < 0, "a direct DNS query went unanswered"},
        {capturedDns < 0, "a DNS query through the tunnel went unanswered"},
        {roundTrip < 0, "the echo through the tunnel failed"},
    };
    for (const auto &[failed, what] : failures) {
        if (failed) {
            std::fprintf(stderr, "%s\n", what);
            return 1;
        }
    }

    const int listener = listenInside(far.pid(), idlePort);
    const double capturedKib = listener >= 0 ? idleCost(rig, false, connections, listener) : -1;
    const double socksKib = listener >= 0 ? idleCost(rig, true, connections, listener) : -1;
    if (listener >= 0)
        ::close(listener);

    std::printf("full-device mode, one tunnel: %lld bytes per download, %d rounds, %d idle connections\n", bytes, rounds, connections);
    std::printf("  download Gbit/s (median): captured %.2f, socks5 %.2f\n", median(captured), median(socks));
    std::printf("  DNS query µs (median of %d): direct %.0f, through the tunnel %.0f; tunnel round trip %.0f\n", queries, directDns, capturedDns, roundTrip);
    std::printf("  tunnel service KiB per idle connection, %d held at once: captured %.1f, socks5 %.1f\n", connections, capturedKib, socksKib);
    goal("captured download / socks5", median(captured) / median(socks), false, 0.9);
    goal("DNS through the tunnel, ms", capturedDns / 1000, true, (directDns + roundTrip) / 1000 + 2);
    if (capturedKib < 0 || socksKib < 0) {
        std::fprintf(stderr, "not every idle connection was held (%s)\n", capturedKib < 0 ? "captured" : "socks5");
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString namespaceError = enterOwnNetworkNamespace();
    QCoreApplication app(argc, argv);
    if (!namespaceError.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(namespaceError));
        return 1;
    }
    const qint64 bytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1LL << 30;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const int connections = argc > 3 ? std::atoi(argv[3]) : 5000;
    if (bytes <= 0 || rounds < 1 || rounds > 20 || connections < 1 || connections > 5000) {
        std::fputs("usage: bench_full_device [bytes] [rounds 1-20] [idle connections 1-5000]\n", stderr);
        return 2;
    }
    // Both ends of every idle connection are held here, and the service holds two per connection.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return run(bytes, rounds, connections);
}
