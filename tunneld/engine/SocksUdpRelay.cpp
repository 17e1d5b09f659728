#include "SocksUdpRelay.h"

#include "PeerUser.h"
#include "ProxyRequest.h"

#include <string>

namespace {

/** The largest UDP payload over IPv4, and room for the longest SOCKS5 header before it. */
constexpr std::size_t receiveBuffer = 65535;

} // namespace

void SocksUdpRelay::begin(const std::shared_ptr<wire::MuxLink> &link, asio::ip::tcp::socket control, std::uint16_t clientPort)
{
    std::make_shared<SocksUdpRelay>(link, std::move(control), clientPort)->start();
}

SocksUdpRelay::SocksUdpRelay(const std::shared_ptr<wire::MuxLink> &link, asio::ip::tcp::socket control, std::uint16_t clientPort)
    : m_link(link), m_control(std::move(control)), m_udp(m_control.get_executor()), m_clientPort(clientPort), m_buffer(receiveBuffer)
{
}

void SocksUdpRelay::start()
{
    asio::error_code error;
    const auto peer = m_control.remote_endpoint(error);
    if (!error)
        m_clientAddress = peer.address();
    if (!error)
        m_udp.open(asio::ip::udp::v4(), error);
    if (!error)
        m_udp.bind({asio::ip::address_v4::loopback(), 0}, error);
    if (!error)
        m_udp.non_blocking(true, error);
    const auto link = m_link.lock();
    if (error || !link) {
        answer(std::uint8_t(wire::OpenFailure::General));
        return;
    }
    std::weak_ptr<SocksUdpRelay> weak = weak_from_this();
    wire::DatagramHandlers handlers{
        [weak](const wire::Target &source, std::span<const std::uint8_t> bytes) {
            if (const auto self = weak.lock())
                self->deliver(source, bytes);
        },
        [weak](wire::OpenFailure) {
            if (const auto self = weak.lock())
                self->end();
        },
        {}, // SOCKS5 has no way to tell its client that a destination was refused
    };
    // Held by its own handlers from here on: the association's readiness, then its sockets'.
    m_association = link->openAssociation(std::move(handlers), [self = shared_from_this()](std::optional<wire::OpenFailure> failure) {
        self->answer(failure ? std::uint8_t(*failure) : 0);
    });
}

void SocksUdpRelay::answer(std::uint8_t code)
{
    asio::error_code error;
    const auto bound = code == 0 ? m_udp.local_endpoint(error) : asio::ip::udp::endpoint();
    if (error)
        code = std::uint8_t(wire::OpenFailure::General);
    auto reply = std::make_shared<std::string>(code == 0 ? proxy::socksReply(0, {bound.address().to_string(), bound.port()}) : proxy::socksReply(code));
    asio::async_write(m_control, asio::buffer(*reply), [self = shared_from_this(), reply, code](const asio::error_code &failed, std::size_t) {
        if (failed || code != 0) {
            self->end();
            return;
        }
        self->watchControl();
        self->receive();
    });
}

void SocksUdpRelay::watchControl()
{
    m_control.async_read_some(asio::buffer(m_controlBuffer), [self = shared_from_this()](const asio::error_code &error, std::size_t) {
        if (error)
            self->end(); // the client closed its control connection: the association ends with it
        else if (!self->m_ended)
            self->watchControl();
    });
}

void SocksUdpRelay::receive()
{
    m_udp.async_receive_from(asio::buffer(m_buffer), m_from, [self = shared_from_this()](const asio::error_code &error, std::size_t received) {
        if (self->m_ended || error == asio::error::operation_aborted)
            return;
        const auto link = self->m_link.lock();
        if (!link || !link->isOpen()) {
            self->end();
            return;
        }
        // Only the control connection's client: its address, and one port, whose socket is found
        // to be this user's before the first datagram from it is carried.
        if (!error && self->m_from.address() == self->m_clientAddress && (self->m_clientPort == 0 || self->m_from.port() == self->m_clientPort)
            && (self->m_senderChecked || self->checkSender())) {
            if (const auto datagram = proxy::readSocksDatagram({self->m_buffer.data(), received}))
                link->sendDatagram(self->m_association, datagram->destination, datagram->bytes); // dropped when the link is full
        }
        self->receive();
    });
}

bool SocksUdpRelay::checkSender()
{
    asio::error_code error;
    const auto receiver = m_udp.local_endpoint(error);
    m_senderChecked = !error && isSameUserSender(m_from, receiver);
    if (m_senderChecked)
        m_clientPort = m_from.port();
    return m_senderChecked;
}

void SocksUdpRelay::deliver(const wire::Target &source, std::span<const std::uint8_t> bytes)
{
    if (m_ended || m_clientPort == 0)
        return; // nobody to deliver to yet
    const std::string header = proxy::socksDatagramHeader(source);
    m_outgoing.assign(header.begin(), header.end());
    m_outgoing.insert(m_outgoing.end(), bytes.begin(), bytes.end());
    asio::error_code dropped; // a full socket buffer drops the datagram, as the network would
    m_udp.send_to(asio::buffer(m_outgoing), {m_clientAddress, m_clientPort}, 0, dropped);
}

void SocksUdpRelay::end()
{
    if (m_ended)
        return;
    m_ended = true;
    asio::error_code ignored;
    m_udp.close(ignored);
    m_control.close(ignored);
    if (const auto link = m_link.lock())
        link->closeAssociation(m_association, wire::OpenFailure::General);
}
