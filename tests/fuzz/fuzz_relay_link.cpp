// A whole relay, driven by one peer per input. The first byte picks how the peer speaks:
//  - even: plain TCP, the rest of the input as raw bytes (a TLS ClientHello and junk, say),
//    then gone, half the time with a reset: the relay's handshake and its TLS socket;
//  - odd: a real TLS handshake and an admitted Hello, the rest of the input as the link's frames,
//    then a Ping whose Pong (or the relay's close, or 100 ms of silence) ends the exchange: the link's stream table,
//    flow control and the target connector.
// Target names starting with "s" lead to a target that never reads, "b" to one that never
// answers a connect, any other name to an echo server; everything stays inside a network
// namespace of the target's own, so no byte leaves loopback.
#include "Frame.h"
#include "Relay.h"
#include "RelayClient.h"
#include "TunnelConfig.h"

#include <QFile>

#include <asio.hpp>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

const TunnelConfig::Keys keys{QStringLiteral("fuzz-code-key"), QStringLiteral("fuzz-sign-key")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
const QString fixtures = QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/tls/");

/** A private network namespace with its loopback up: the relay reaches nothing outside this process's world. */
void isolateNetwork()
{
    const int socket = unshare(CLONE_NEWNET) == 0 ? ::socket(AF_INET, SOCK_DGRAM, 0) : -1;
    ifreq request{};
    std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
    request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (socket < 0 || ioctl(socket, SIOCSIFFLAGS, &request) != 0) {
        std::fputs("fuzz_relay_link needs a network namespace of its own (run it as root)\n", stderr);
        std::exit(1);
    }
    ::close(socket);
}

std::string readFixture(const char *name)
{
    QFile file(fixtures + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

/** Listening sockets on 127.0.0.1 that the targets stand on, served by one thread. */
struct Targets
{
    asio::io_context io;
    asio::ip::tcp::acceptor echo{io, {asio::ip::address_v4::loopback(), 0}};
    asio::ip::tcp::acceptor neverReads{io, {asio::ip::address_v4::loopback(), 0}};
    int blackHole = -1;
    quint16 blackHolePort = 0;
    std::thread thread;

    Targets()
    {
        acceptEcho();
        // Its one-place queue filled at once: every further SYN is dropped, so connects hang.
        blackHole = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(blackHole, reinterpret_cast<sockaddr *>(&address), size);
        ::listen(blackHole, 0);
        ::getsockname(blackHole, reinterpret_cast<sockaddr *>(&address), &size);
        blackHolePort = ntohs(address.sin_port);
        for (int i = 0; i < 2; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr *>(&address), size);
        }
        thread = std::thread([this] { io.run(); });
    }

    void acceptEcho()
    {
        echo.async_accept([this](const asio::error_code &error, asio::ip::tcp::socket socket) {
            if (!error)
                echoOn(std::make_shared<asio::ip::tcp::socket>(std::move(socket)), std::make_shared<std::array<char, 4096>>());
            acceptEcho();
        });
    }

    static void echoOn(std::shared_ptr<asio::ip::tcp::socket> socket, std::shared_ptr<std::array<char, 4096>> buffer)
    {
        socket->async_read_some(asio::buffer(*buffer), [socket, buffer](const asio::error_code &error, std::size_t received) {
            if (error)
                return;
            asio::async_write(*socket, asio::buffer(buffer->data(), received), [socket, buffer](const asio::error_code &error, std::size_t) {
                if (!error)
                    echoOn(socket, buffer);
            });
        });
    }

    relay::Resolution lookup(const std::string &host, std::uint16_t) const
    {
        const auto loopback = asio::ip::address_v4::loopback();
        if (host.starts_with('s'))
            return {{}, {{loopback, neverReads.local_endpoint().port()}}};
        if (host.starts_with('b'))
            return {{}, {{loopback, blackHolePort}}};
        return {{}, {{loopback, echo.local_endpoint().port()}}};
    }
};

struct World
{
    Targets targets;
    std::unique_ptr<relay::Relay> relay;
    std::vector<std::uint8_t> hello;

    World()
    {
        relay::RelaySettings settings;
        settings.certificateChainPem = readFixture("server.pem");
        settings.privateKeyPem = readFixture("server.key");
        settings.codeKey = keys.codeKey.toStdString();
        settings.signKey = keys.signKey.toStdString();
        settings.allowPrivateTargets = true; // every target is on this namespace's loopback
        settings.connectTimeLimit = std::chrono::milliseconds(50);
        settings.lookup = [this](const std::string &host, std::uint16_t port) { return targets.lookup(host, port); };
        relay = std::make_unique<relay::Relay>(settings, [](const std::string &, relay::SubscriptionAnswer answer) { answer(true); });
        if (const std::string error = relay->start(); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
    }

    wire::Hello helloNow() const
    {
        const TunnelConfig config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), relay->port(), device, keys);
        return wire::Hello{device.toStdString(), config.code.toStdString(), std::to_string(config.time), config.sign.toStdString(), {}};
    }
};

World *world = nullptr;

void rawPeer(const std::uint8_t *data, std::size_t size, bool reset)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(world->relay->port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0 && size > 0)
        (void)::send(socket, data, size, MSG_NOSIGNAL);
    if (reset) {
        const linger atOnce{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &atOnce, sizeof atOnce);
    }
    ::close(socket);
}

void linkPeer(const std::uint8_t *data, std::size_t size)
{
    RelayClient client;
    const auto welcome = client.handshake(world->relay->port(), fixtures + QStringLiteral("ca.pem"), world->helloNow());
    if (!welcome || welcome->refusal != wire::Refusal::None)
        return; // the device's caps, while the relay has yet to see earlier links go
    std::vector<std::uint8_t> bytes(data, data + size);
    const auto ping = pingFrame();
    bytes.insert(bytes.end(), ping.begin(), ping.end());
    if (!client.send(bytes, 2000))
        return; // the relay closed the link on a broken frame
    // An input that ends inside a frame swallows the Ping: the Pong's wait is short for that.
    for (int frames = 0; frames < 100000; ++frames) {
        const auto frame = client.next(100);
        if (!frame || frame->type == wire::FrameType::Pong)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    isolateNetwork();
    world = new World; // lives for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        rawPeer(data + 1, size - 1, data[0] % 4 == 0);
    else
        linkPeer(data + 1, size - 1);
    return 0;
}
