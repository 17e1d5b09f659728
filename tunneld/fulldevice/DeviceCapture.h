#pragma once

#include "PacketWriter.h"

#include <asio/ip/tcp.hpp>

#include <memory>
#include <span>
#include <string>

class CapturedDatagrams;
class DnsOverStream;
class PacketPump;
class RedirectedConnections;
class TunnelClient;

/**
 * @brief Carries every application's traffic that the network helper routes into the TUN device.
 * New TCP connections come redirected to loopback listeners (`RedirectedConnections`); what TCP
 * still reaches the device is rewritten (`capture::PacketTranslator`) so that the kernel's own
 * TCP ends each flow on a listener on the TUN's address. Either way each accepted connection
 * becomes a tunnel stream to its real destination. UDP goes through the tunnel's datagram associations
 * (`CapturedDatagrams`), DNS to the relay's resolver; where the relay carries no datagrams, DNS
 * over UDP is asked as DNS over TCP (`DnsOverStream`). Connections to port 53 go to the
 * resolver too.
 *
 * Owns the TUN's descriptor: closing it (stop, or the service's end) removes the device and its
 * routes. Lives on the engine's Asio thread; the packets move on the pump's own (`PacketPump`).
 */
class DeviceCapture : public std::enable_shared_from_this<DeviceCapture>
{
public:
    DeviceCapture(asio::io_context &io, int tunDescriptor, std::weak_ptr<TunnelClient> tunnel, std::shared_ptr<RedirectedConnections> redirected);
    ~DeviceCapture();

    /** Opens the listeners and starts reading the device; an error text, or empty. */
    std::string start();
    void stop();

private:
    void accept(asio::ip::tcp::acceptor &acceptor, capture::Family family);
    /** A connection the translator rewrote to a TUN listener. */
    void carry(asio::ip::tcp::socket socket, capture::Family family);
    /** Opens a tunnel stream to `destination` for `socket`'s bytes. */
    void carryTo(asio::ip::tcp::socket socket, const asio::ip::tcp::endpoint &destination);
    /** A datagram the tunnel's associations cannot carry: DNS goes over its stream, the rest is refused. */
    void notCarried(const capture::Datagram &datagram);
    /** Answers `datagram` with ICMP port unreachable. */
    void refuse(const capture::Datagram &datagram);
    void answer(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> answer);

    asio::io_context &m_io;
    int m_device;
    std::weak_ptr<TunnelClient> m_tunnel;
    asio::ip::tcp::acceptor m_listener4;
    asio::ip::tcp::acceptor m_listener6;
    std::shared_ptr<RedirectedConnections> m_redirected;
    std::unique_ptr<PacketPump> m_pump;
    std::shared_ptr<DnsOverStream> m_dns;
    std::shared_ptr<CapturedDatagrams> m_datagrams;
    bool m_stopped = false;
};
