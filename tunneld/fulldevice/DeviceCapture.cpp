/*
 * Joins the captured device to the tunnel. TCP arrives either from the redirected listeners with
 * its destination known, or on the TUN listeners, where carry looks the destination up; both end
 * in carryTo, which opens a stream. UDP is read on the pump's thread, posted to this one and given
 * to the datagram associations, with DNS over a stream or an ICMP refusal as the fallback. Replies
 * return through the pump. The object must be held by a shared_ptr before start, since its
 * handlers take references to itself.
 */
#include "DeviceCapture.h"

#include "CaptureAddresses.h"
#include "CaptureNetwork.h"
#include "CapturedDatagrams.h"
#include "DnsOverStream.h"
#include "LinkLog.h"
#include "ListenOnAnyPort.h"
#include "PacketPump.h"
#include "PacketWriter.h"
#include "RedirectedConnections.h"
#include "TunnelClient.h"

#include <unistd.h>

namespace {

constexpr std::uint16_t dnsPort = 53;

} // namespace

DeviceCapture::DeviceCapture(asio::io_context &io, int tunDescriptor, std::weak_ptr<TunnelClient> tunnel,
                             std::shared_ptr<RedirectedConnections> redirected)
    : m_io(io), m_device(tunDescriptor), m_tunnel(std::move(tunnel)), m_listener4(io), m_listener6(io), m_redirected(std::move(redirected))
{
}

DeviceCapture::~DeviceCapture()
{
    stop();
}

std::string DeviceCapture::start()
{
    // Both ports are chosen before the pump is made, because the pump needs them. IPv4 is
    // required, whereas a zero port6 just leaves the IPv6 listener unused.
    const std::uint16_t port4 = listenOnAnyPort(m_listener4, asio::ip::address_v4(capture::network::tun4));
    const std::uint16_t port6 = listenOnAnyPort(m_listener6, asio::ip::address_v6(capture::network::tun6));
    if (port4 == 0)
        return "Full-device mode: the tunnel service cannot use the network device";
    // Both DNS paths answer through the same function, so the application sees the same kind of
    // packet whichever one carried its query.
    const auto reply = [this](const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> payload) {
        answer(client, server, payload);
    };
    m_dns = std::make_shared<DnsOverStream>(m_io, m_tunnel, reply);
    m_datagrams = std::make_shared<CapturedDatagrams>(
        m_tunnel, reply, [this](const capture::Datagram &datagram) { notCarried(datagram); }, [this](const capture::Datagram &datagram) { refuse(datagram); });
    // Datagrams come from the pump's thread; what carries them lives on this one.
    m_pump = std::make_unique<PacketPump>(std::exchange(m_device, -1), port4, port6,
                                          [this, weak = weak_from_this()](const capture::Endpoint &client, const capture::Endpoint &server, std::vector<std::uint8_t> payload) {
                                              // The handler owns the payload for as long as carry
                                              // runs. The stopped flag is read here, on the
                                              // engine's thread, and so needs no lock.
                                              asio::post(m_io, [weak, client, server, payload = std::move(payload)] {
                                                  if (const auto self = weak.lock(); self && !self->m_stopped)
                                                      self->m_datagrams->carry({client, server, payload});
                                              });
                                          });
    m_redirected->start([this, weak = weak_from_this()](asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint &destination) {
        if (const auto self = weak.lock(); self && !self->m_stopped)
            carryTo(std::move(socket), destination);
    });
    // Accepting starts after the pump exists, since carry asks it for the destination of each
    // connection.
    accept(m_listener4, capture::Family::V4);
    if (port6 != 0)
        accept(m_listener6, capture::Family::V6);
    return {};
}

void DeviceCapture::stop()
{
    if (m_stopped)
        return;
    // Set first, so that handlers already queued, or completed by the closing below, return
    // without touching the pump.
    m_stopped = true;
    asio::error_code ignored;
    m_listener4.close(ignored);
    m_listener6.close(ignored);
    m_redirected->stop();
    m_pump.reset(); // joins the pump's thread and closes the device
    if (m_device >= 0)
        ::close(m_device); // never handed to a pump
    m_device = -1;
    // Null when start failed for want of the IPv4 listener, which is before the carriers are made.
    if (m_dns)
        m_dns->stop();
    if (m_datagrams)
        m_datagrams->stop();
}

void DeviceCapture::accept(asio::ip::tcp::acceptor &acceptor, capture::Family family)
{
    // The self reference keeps the acceptor alive for the pending wait. Closing it in stop
    // completes that wait, and the stopped check then ends the chain of accepts.
    acceptor.async_accept([this, self = shared_from_this(), &acceptor, family](const asio::error_code &error, asio::ip::tcp::socket socket) {
        if (m_stopped)
            return;
        if (!error)
            carry(std::move(socket), family);
        accept(acceptor, family);
    });
}

// Finds the real destination from the peer's port alone: a connection from the fake address and
// port 40001 is looked up as 40001 in its family. Without a result the socket closes on return,
// and the application's connection ends.
void DeviceCapture::carry(asio::ip::tcp::socket socket, capture::Family family)
{
    asio::error_code error;
    const auto peer = socket.remote_endpoint(error);
    const auto fake = family == capture::Family::V4 ? asio::ip::address(asio::ip::address_v4(capture::network::fake4))
                                                    : asio::ip::address(asio::ip::address_v6(capture::network::fake6));
    // Only the translator's rewritten flows come from the fake address; anything else that
    // reached the listener is not an application's captured connection.
    const auto destination = !error && peer.address() == fake ? m_pump->destinationOf(peer.port(), family) : std::nullopt;
    if (destination)
        carryTo(std::move(socket), asio::ip::tcp::endpoint(addressOf(destination->address), destination->port));
}

void DeviceCapture::carryTo(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint &destination)
{
    const auto tunnel = m_tunnel.lock();
    if (!tunnel)
        return;
    wire::Target target{destination.address().to_string(), destination.port()};
    if (destination.port() == dnsPort)
        target = {std::string(wire::resolverHost), 53}; // DNS goes to the relay's resolver, whatever server the application asked
    // A socket can only be moved; the shared_ptr lets the lambda that waits for the link be copied
    // all the same.
    auto held = std::make_shared<asio::ip::tcp::socket>(std::move(socket));
    tunnel->withLink([held, target = std::move(target)](std::shared_ptr<wire::MuxLink> link) {
        if (!link)
            return; // the socket closes: the application sees its connection end
        openStream(link, target, std::move(*held), {}, {}, [](wire::OpenFailure) { return std::string(); });
    });
}

// Reached when the associations give a datagram back, which can be well after it was captured if
// it waited for an association that then failed.
void DeviceCapture::notCarried(const capture::Datagram &datagram)
{
    if (m_stopped)
        return;
    // DNS still has its stream to the relay's resolver; anything else is refused.
    if (datagram.server.port == dnsPort)
        m_dns->ask(datagram.client, datagram.server, datagram.payload);
    else
        refuse(datagram);
}

// Serves both the fallback above and the relay's own refusals; the latter carry no payload, so the
// ICMP message is built from the endpoints alone.
void DeviceCapture::refuse(const capture::Datagram &datagram)
{
    // After stop the pump is gone, so this check also guards the write below.
    if (m_stopped)
        return;
    // As a host without the port would refuse it, so that the application stops waiting.
    std::array<std::uint8_t, 65535> packet;
    // A length of zero means that no packet could be built, and then nothing is written.
    if (const std::size_t length = capture::buildPortUnreachable(packet, datagram))
        m_pump->write({packet.data(), length});
}

void DeviceCapture::answer(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> answer)
{
    if (m_stopped)
        return;
    // 65535 bytes is the largest total length an IPv4 header can state.
    std::array<std::uint8_t, 65535> packet;
    if (const std::size_t length = capture::buildReply(packet, {client, server, {}}, answer))
        m_pump->write({packet.data(), length});
}
