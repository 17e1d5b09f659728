// Helpers for bench/tunnel/run:
//   source PORT BYTES [ADDRESS]           HTTP server on 127.0.0.1 (or ADDRESS): "/small" → 100 bytes, else BYTES
//   start SOCKET RELAY_PORT PROFILE SOCKS_PORT HTTP_PORT
//                                         signs a configuration for 127.0.0.1:RELAY_PORT with these
//                                         proxy ports, sends "start" and waits for "connected"
//   latency socks5|connect|plain PORT TARGET_PORT COUNT
//                                         COUNT sequential new connections, each fetching "/small";
//                                         prints the mean microseconds per connection
//   idle socks5|connect|plain PORT TARGET_PORT COUNT
//                                         listens on TARGET_PORT and opens COUNT connections through
//                                         the proxy on PORT to it, each carrying one byte to the far
//                                         end (so both ends of the proxy hold a stream); prints
//                                         "ready", holds them silent until a line or the end of its
//                                         input, then closes them
// Every wait is bounded: a proxy that stalls fails the run instead of hanging it.
#include "ChannelMessage.h"
#include "Profile.h"
#include "TunnelConfig.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

/** Longest a peer may keep a socket waiting for its next bytes. */
constexpr int socketTimeLimitSeconds = 20;
/** The source serves for at most this long; a full run takes a fraction of it. */
constexpr auto sourceLifetime = std::chrono::hours(3);
/** Longest the idle connections are held for the script's measurement. */
constexpr int holdTimeLimitMs = 300'000;

// `port` is in host order and converted here, while `host` must already be in network order, as
// htonl and inet_pton leave it. The default keeps callers that pass only a port on 127.0.0.1.
sockaddr_in loopback(int port, in_addr_t host = htonl(INADDR_LOOPBACK))
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = host;
    return address;
}

// The limit covers each blocking call, not a whole transfer: a peer that sends one byte every 19 s
// never trips it. A call that times out returns -1, which the send and receive loops below treat
// like a broken connection.
void limitWaits(int fd)
{
    const timeval limit{socketTimeLimitSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    // Set before connect, because on Linux the send limit bounds connect too.
    limitWaits(fd);
    if (connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // The handshakes are short writes that each wait for an answer; without this, Nagle's
    // algorithm could hold a small write back until the previous one is acknowledged and distort
    // the latency figures.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int listenOn(int port, in_addr_t host = htonl(INADDR_LOOPBACK))
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    // Lets a new run bind the port while connections of an earlier run still linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const sockaddr_in address = loopback(port, host);
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(listener, 1024) != 0) {
        close(listener);
        return -1;
    }
    return listener;
}

/** Waits at most `limitMs` for `fd` to become readable. */
bool readable(int fd, int limitMs)
{
    // poll also returns 1 for a hang-up or an error, so true means that the next recv or accept
    // has something to report, not that data is there. A timeout gives false.
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, limitMs) == 1;
}

// send may take only part of the data, so the loop advances by what went out: if 5 of 12 bytes are
// taken, the next call offers the remaining 7.
bool sendAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return. The default SIGPIPE
        // would end the process, and with it every other download the source is serving.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= std::size_t(sent);
    }
    return true;
}

// Never takes more than `size` bytes, so whatever follows a handshake reply stays in the socket
// for the next reader. A peer that closes early or exceeds the time limit gives false.
bool readExactly(int fd, char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = recv(fd, data, size, 0);
        if (got <= 0)
            return false;
        data += got;
        size -= std::size_t(got);
    }
    return true;
}

// Runs on a thread of its own and owns `fd`, so each way out closes it.
void serveOne(int fd, long long bytes)
{
    limitWaits(fd);
    std::string head;
    char chunk[4096];
    // The search covers the whole head collected so far, so a blank line split between two reads
    // is still found. The size cap keeps a client that never ends its head from growing the string
    // without limit.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) {
            close(fd);
            return;
        }
        head.append(chunk, std::size_t(got));
    }
    const long long size = head.find(" /small") != std::string::npos ? 100 : bytes;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    sendAll(fd, reply.data(), reply.size());
    // One read-only block shared by all serving threads. A reply of 2,500,000 bytes goes out as
    // two full blocks of 1,048,576 and a last piece of 402,848.
    static const std::vector<char> block(1 << 20, 'x');
    for (long long left = size; left > 0;) {
        const std::size_t n = std::size_t(std::min<long long>(left, static_cast<long long>(block.size())));
        if (!sendAll(fd, block.data(), n))
            break;
        left -= static_cast<long long>(n);
    }
    // Ends the reply but keeps the receiving side open until the client closes or the time limit
    // passes. Closing at once with unread input could reset the connection and lose the tail of
    // the reply.
    shutdown(fd, SHUT_WR);
    while (recv(fd, chunk, sizeof chunk, 0) > 0) {
    }
    close(fd);
}

int source(int port, long long bytes, in_addr_t host)
{
    const int listener = listenOn(port, host);
    if (listener < 0) {
        std::perror("source");
        return 1;
    }
    std::printf("ready\n");
    // stdout is fully buffered when it is a pipe, so without the flush a waiting script would not
    // see "ready". The listener is already open by then, so connections may follow immediately.
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + sourceLifetime;
    while (std::chrono::steady_clock::now() < end) {
        // Wakes at least once a second so that the lifetime is checked even when nobody connects.
        if (!readable(listener, 1000))
            continue;
        const int fd = accept(listener, nullptr, nullptr);
        if (fd >= 0)
            std::thread(serveOne, fd, bytes).detach();
    }
    return 0;
}

// Returns 0 once the service reports status 2, and 1 on a failure or when the time runs out.
int start(const QString &socketPath, int relayPort, const QString &profilePath, int socksPort, int httpPort)
{
    QFile file(profilePath);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const Profile profile = Profile::fromJson(file.readAll());
    TunnelConfig config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), relayPort, QStringLiteral("TRKW00000000000000000000000000000001"),
                                                  {profile.codeKey, profile.signKey});
    config.socksPort = QString::number(socksPort);
    config.httpPort = QString::number(httpPort);
    QLocalSocket channel;
    channel.connectToServer(socketPath);
    if (!channel.waitForConnected(3000))
        return 1;
    QJsonObject arguments{{QStringLiteral("config"), config.toText()}};
    // No event loop runs here: the request goes out at the latest while waitForReadyRead below
    // waits.
    channel.write(ChannelMessage::encode(ChannelMessage::Request{1, QStringLiteral("start"), arguments}));
    ChannelMessage::LineReader reader;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // Ten seconds of silence end the wait. The 15 s deadline is checked only between reads, so a
    // wait begun just before it can still run its full 10 s.
    while (std::chrono::steady_clock::now() < end && channel.waitForReadyRead(10000)) {
        reader.append(channel.readAll());
        // One read can bring several messages, so all complete ones are handled before waiting
        // again.
        while (const auto line = reader.next()) {
            const auto message = ChannelMessage::decode(*line);
            // The pointer refers into `message` and is valid only within this turn; replies and
            // undecodable lines give null and are skipped.
            const auto *event = message.ok() ? std::get_if<ChannelMessage::Event>(&message.value()) : nullptr;
            if (!event)
                continue;
            // Values other than 2 and 0 are passed over and the wait goes on. An event without a
            // status also reads as 0.
            const int status = event->data.value(QStringLiteral("status")).toInt();
            if (status == 2)
                return 0;
            if (status == 0) {
                std::fprintf(stderr, "%s\n", qPrintable(event->data.value(QStringLiteral("error")).toString()));
                return 1;
            }
        }
    }
    return 1;
}

bool proxyHandshake(int fd, const std::string &mode, int targetPort)
{
    char reply[512];
    if (mode == "socks5") {
        const unsigned char greeting[] = {5, 1, 0};
        // The port goes high byte first: 19102 becomes 74 and 158, since 74 × 256 + 158 = 19102.
        const unsigned char request[] = {5, 1, 0, 1, 127, 0, 0, 1, std::uint8_t(targetPort >> 8), std::uint8_t(targetPort)};
        // The chain stops at the first step that fails. Both answers share `reply`, so by the time
        // reply[1] is tested it holds the result code of the connect request, where 0 means
        // granted.
        return sendAll(fd, reinterpret_cast<const char *>(greeting), sizeof greeting) && readExactly(fd, reply, 2)
            && sendAll(fd, reinterpret_cast<const char *>(request), sizeof request) && readExactly(fd, reply, 10) && reply[1] == 0;
    }
    if (mode == "connect") {
        const std::string request = "CONNECT 127.0.0.1:" + std::to_string(targetPort) + " HTTP/1.1\r\n\r\n";
        if (!sendAll(fd, request.data(), request.size()))
            return false;
        // The proxy sends nothing after its reply until the request comes, so whole reads are safe.
        std::string head;
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 16384) {
            const ssize_t got = recv(fd, reply, sizeof reply, 0);
            if (got <= 0)
                return false;
            head.append(reply, std::size_t(got));
        }
        return head.starts_with("HTTP/1.1 200");
    }
    return true; // plain: the port forwards to the target by itself
}

// The clock covers connecting, the handshake, the request and reading to the end, one connection
// after another, so nothing overlaps in the mean.
int latency(const std::string &mode, int port, int targetPort, int count)
{
    const auto began = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port);
        if (fd < 0 || !proxyHandshake(fd, mode, targetPort)) {
            std::fprintf(stderr, "connection %d failed\n", i);
            return 1;
        }
        const std::string request = "GET /small HTTP/1.1\r\nHost: x\r\n\r\n";
        sendAll(fd, request.data(), request.size());
        char chunk[4096];
        // Reads until the far side ends the stream, which the source does after its reply; the
        // content is discarded.
        while (recv(fd, chunk, sizeof chunk, 0) > 0) {
        }
        close(fd);
    }
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count();
    // `count` must be at least 1, as it is the divisor. 200 connections in 90,000 µs print 450; a
    // fraction is dropped.
    std::printf("%lld\n", static_cast<long long>(micros / count));
    return 0;
}

// Connections are opened strictly one by one, so the next one accepted belongs to the one just
// made. Holding both ends costs two descriptors each: 1,000 connections need 2,000 here, which the
// process's file limit must allow.
int idle(const std::string &mode, int port, int targetPort, int count)
{
    const int listener = listenOn(targetPort);
    if (listener < 0) {
        std::perror("idle");
        return 1;
    }
    std::vector<int> held; // both ends of every connection
    const auto closeAll = [&held] {
        for (const int fd : held)
            close(fd);
    };
    for (int i = 0; i < count; ++i) {
        const int fd = connectTo(port);
        // Recorded before the handshake, so that closeAll also covers a connection that fails
        // halfway.
        if (fd >= 0)
            held.push_back(fd);
        char byte = 'x';
        const bool sent = fd >= 0 && proxyHandshake(fd, mode, targetPort) && sendAll(fd, &byte, 1);
        const int far = sent && readable(listener, socketTimeLimitSeconds * 1000) ? accept(listener, nullptr, nullptr) : -1;
        if (far >= 0)
            held.push_back(far);
        // Receiving the byte at the far end proves that the proxy has joined both of its streams;
        // a successful connect alone shows only that the proxy accepted.
        if (far < 0 || !readable(far, socketTimeLimitSeconds * 1000) || recv(far, &byte, 1, 0) != 1) {
            std::fprintf(stderr, "idle connection %d did not reach its target\n", i);
            closeAll();
            return 1;
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    // The result is ignored because a line, the end of input and the time limit all lead to the
    // same closing.
    readable(STDIN_FILENO, holdTimeLimitMs);
    closeAll();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    in_addr host{htonl(INADDR_LOOPBACK)};
    // inet_pton runs only when a fourth argument exists and overwrites the loopback default; an
    // address it cannot parse falls through to the usage message.
    if (mode == "source" && (argc == 4 || (argc == 5 && inet_pton(AF_INET, argv[4], &host) == 1)))
        return source(std::atoi(argv[2]), std::atoll(argv[3]), host.s_addr);
    if (mode == "start" && argc == 7)
        return start(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    // argv[2] is the proxy mode here, while `mode` holds the name of the helper.
    if (mode == "latency" && argc == 6)
        return latency(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    if (mode == "idle" && argc == 6)
        return idle(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fputs("usage: see the top of bench/tunnel/BenchHelper.cpp\n", stderr);
    // 2 marks a wrong command line, apart from the 1 of a run that failed.
    return 2;
}
