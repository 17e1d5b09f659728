#include "DeviceCapture.h"

#include "CaptureNetwork.h"
#include "LinkLog.h"
#include "TunnelClient.h"

#include <asio/local/stream_protocol.hpp>
#include <asio/read.hpp>

#include <sys/socket.h>
#include <unistd.h>

namespace {

/** Packets read without waiting before the loop gives other work its turn. */
constexpr int packetsPerTurn = 64;
constexpr auto expiryPeriod = std::chrono::seconds(5);

asio::ip::address addressOf(const capture::Address &address)
{
    if (address.family == capture::Family::V4)
        return asio::ip::address_v4({address.bytes[0], address.bytes[1], address.bytes[2], address.bytes[3]});
    return asio::ip::address_v6(address.bytes);
}

/** Opens `acceptor` on the TUN's address, any free port; the port, or 0 when it cannot listen. */
std::uint16_t listenOn(asio::ip::tcp::acceptor &acceptor, const asio::ip::address &address)
{
    const asio::ip::tcp::endpoint endpoint(address, 0);
    asio::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error)
        acceptor.bind(endpoint, error);
    if (!error)
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) {
        wire::logDebug("Full-device mode: no listener on ", address.to_string(), ": ", error.message());
        acceptor.close(error);
        return 0;
    }
    return acceptor.local_endpoint().port();
}

} // namespace

/** One DNS query on its way through the tunnel: its stream's far side is a socket pair's end. */
struct DeviceCapture::Query
{
    Query(asio::io_context &io, const capture::DnsQuery &asked) : local(io), timer(io), client(asked.client), server(asked.server) {}
    asio::local::stream_protocol::socket local;
    asio::steady_timer timer;
    capture::Endpoint client;
    capture::Endpoint server;
    std::array<std::uint8_t, 2> length{};
    std::vector<std::uint8_t> answer;
    bool over = false;
};

DeviceCapture::DeviceCapture(asio::io_context &io, int tunDescriptor, std::weak_ptr<TunnelClient> tunnel)
    : m_io(io), m_device(io, tunDescriptor), m_tunnel(std::move(tunnel)), m_listener4(io), m_listener6(io), m_expiry(io)
{
}

std::string DeviceCapture::start()
{
    asio::error_code error;
    m_device.non_blocking(true, error);
    const std::uint16_t port4 = listenOn(m_listener4, asio::ip::address_v4(capture::network::tun4));
    const std::uint16_t port6 = listenOn(m_listener6, asio::ip::address_v6(capture::network::tun6));
    if (error || port4 == 0)
        return "Full-device mode: the tunnel service cannot use the network device";
    m_translator = std::make_unique<capture::PacketTranslator>(port4, port6);
    accept(m_listener4, capture::Family::V4);
    if (port6 != 0)
        accept(m_listener6, capture::Family::V6);
    read();
    expireFlows();
    return {};
}

void DeviceCapture::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    asio::error_code ignored;
    m_listener4.close(ignored);
    m_listener6.close(ignored);
    m_device.close(ignored);
    m_expiry.cancel();
}

void DeviceCapture::read()
{
    m_device.async_wait(asio::posix::descriptor_base::wait_read, [this, self = shared_from_this()](const asio::error_code &error) {
        if (m_stopped || error)
            return;
        for (int i = 0; i < packetsPerTurn; ++i) {
            const ssize_t length = ::read(m_device.native_handle(), m_packet.data(), m_packet.size());
            if (length <= 0)
                break; // EAGAIN: drained; the device's end shows as an error at the next wait
            handle(std::size_t(length));
        }
        read();
    });
}

void DeviceCapture::handle(std::size_t length)
{
    const capture::Verdict verdict = m_translator->handle(m_packet, length, capture::Clock::now());
    if (verdict.action == capture::Verdict::Action::Write)
        writeToDevice({m_packet.data(), verdict.length});
    else if (verdict.action == capture::Verdict::Action::Dns)
        ask(verdict.query);
}

void DeviceCapture::writeToDevice(std::span<const std::uint8_t> packet)
{
    // The kernel takes a TUN write at once; a packet it refuses is lost as on any link, and
    // TCP sends it again.
    if (::write(m_device.native_handle(), packet.data(), packet.size()) < 0)
        wire::logDebug("Full-device mode: a packet was not written to the device");
}

void DeviceCapture::accept(asio::ip::tcp::acceptor &acceptor, capture::Family family)
{
    acceptor.async_accept([this, self = shared_from_this(), &acceptor, family](const asio::error_code &error, asio::ip::tcp::socket socket) {
        if (m_stopped)
            return;
        if (!error)
            carry(std::move(socket), family);
        accept(acceptor, family);
    });
}

void DeviceCapture::carry(asio::ip::tcp::socket socket, capture::Family family)
{
    asio::error_code error;
    const auto peer = socket.remote_endpoint(error);
    const auto fake = family == capture::Family::V4 ? asio::ip::address(asio::ip::address_v4(capture::network::fake4))
                                                    : asio::ip::address(asio::ip::address_v6(capture::network::fake6));
    // Only the translator's rewritten flows come from the fake address; anything else that
    // reached the listener is not an application's captured connection.
    const auto destination = !error && peer.address() == fake ? m_translator->destinationOf(peer.port(), family) : std::nullopt;
    const auto tunnel = m_tunnel.lock();
    if (!destination || !tunnel)
        return;
    wire::Target target{addressOf(destination->address).to_string(), destination->port};
    if (destination->port == 53)
        target = {std::string(wire::resolverHost), 53}; // DNS goes to the relay's resolver, whatever server the application asked
    auto held = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
    tunnel->withLink([held, target = std::move(target)](std::shared_ptr<wire::MuxLink> link) {
        if (!link)
            return; // the socket closes: the application sees its connection end
        openStream(link, target, std::move(*held), {}, {}, [](wire::OpenFailure) { return std::string(); });
    });
}

void DeviceCapture::ask(const capture::DnsQuery &asked)
{
    const auto tunnel = m_tunnel.lock();
    if (!tunnel || m_queries >= maxQueries || asked.payload.empty())
        return;
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    auto query = std::make_shared<Query>(m_io, asked);
    query->local.assign(asio::local::stream_protocol(), pair[0]);
    // The stream's side is a stream socket like any TCP one to the link, which only reads,
    // writes and shuts it down.
    asio::ip::tcp::socket streamSide(m_io);
    asio::error_code error;
    streamSide.assign(asio::ip::tcp::v4(), pair[1], error);
    if (error) {
        ::close(pair[1]);
        return;
    }
    ++m_queries;
    std::string framed{char(asked.payload.size() >> 8), char(asked.payload.size() & 0xff)};
    framed.append(reinterpret_cast<const char *>(asked.payload.data()), asked.payload.size());
    query->timer.expires_after(queryTimeLimit);
    query->timer.async_wait([this, self = shared_from_this(), query](const asio::error_code &error) {
        if (!error && !query->over) {
            query->over = true;
            --m_queries;
            asio::error_code ignored;
            query->local.close(ignored);
        }
    });
    auto held = std::make_shared<asio::ip::tcp::socket>(std::move(streamSide));
    tunnel->withLink([held, framed = std::move(framed)](std::shared_ptr<wire::MuxLink> link) mutable {
        if (link)
            openStream(link, {std::string(wire::resolverHost), 53}, std::move(*held), {}, std::move(framed), [](wire::OpenFailure) { return std::string(); });
    });
    asio::async_read(query->local, asio::buffer(query->length), [this, self = shared_from_this(), query](const asio::error_code &error, std::size_t) {
        if (error || query->over)
            return;
        query->answer.resize(std::size_t(query->length[0]) << 8 | query->length[1]);
        asio::async_read(query->local, asio::buffer(query->answer), [this, self, query](const asio::error_code &error, std::size_t) {
            if (!error && !query->over)
                answer(query);
        });
    });
}

void DeviceCapture::answer(const std::shared_ptr<Query> &query)
{
    query->over = true;
    --m_queries;
    query->timer.cancel();
    asio::error_code ignored;
    query->local.close(ignored);
    if (m_stopped)
        return;
    std::array<std::uint8_t, 65535> packet;
    const capture::DnsQuery asked{query->client, query->server, {}};
    if (const std::size_t length = capture::buildDnsAnswer(packet, asked, query->answer))
        writeToDevice({packet.data(), length});
}

void DeviceCapture::expireFlows()
{
    m_expiry.expires_after(expiryPeriod);
    m_expiry.async_wait([this, self = shared_from_this()](const asio::error_code &error) {
        if (error || m_stopped)
            return;
        m_translator->expire(capture::Clock::now());
        expireFlows();
    });
}
