#pragma once

#include "PacketTranslator.h"

#include <asio/ip/tcp.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <memory>
#include <string>

class TunnelClient;

/**
 * @brief Carries every application's traffic that the network helper routes into the TUN device:
 * its packets are rewritten (`capture::PacketTranslator`) so that the kernel's own TCP ends each
 * flow on a listener on the TUN's address, and each accepted connection becomes a tunnel stream
 * to the flow's real destination. DNS over UDP is answered through the tunnel as DNS over TCP to
 * the relay's resolver; connections to port 53 go there too.
 *
 * Owns the TUN's descriptor: closing it (stop, or the service's end) removes the device and its
 * routes. Lives on the engine's Asio thread.
 */
class DeviceCapture : public std::enable_shared_from_this<DeviceCapture>
{
public:
    DeviceCapture(asio::io_context &io, int tunDescriptor, std::weak_ptr<TunnelClient> tunnel);

    /** Opens the listeners and starts reading the device; an error text, or empty. */
    std::string start();
    void stop();

    /** DNS queries waiting for their answer at once; more are dropped (the resolver asks again). */
    static constexpr std::size_t maxQueries = 256;
    /** How long a query may wait for its answer through the tunnel. */
    static constexpr auto queryTimeLimit = std::chrono::seconds(5);

private:
    struct Query;
    void read();
    void handle(std::size_t length);
    void writeToDevice(std::span<const std::uint8_t> packet);
    void accept(asio::ip::tcp::acceptor &acceptor, capture::Family family);
    void carry(asio::ip::tcp::socket socket, capture::Family family);
    void ask(const capture::DnsQuery &query);
    void answer(const std::shared_ptr<Query> &query);
    void expireFlows();

    asio::io_context &m_io;
    asio::posix::stream_descriptor m_device;
    std::weak_ptr<TunnelClient> m_tunnel;
    asio::ip::tcp::acceptor m_listener4;
    asio::ip::tcp::acceptor m_listener6;
    std::unique_ptr<capture::PacketTranslator> m_translator;
    asio::steady_timer m_expiry;
    std::array<std::uint8_t, 65535> m_packet{};
    std::size_t m_queries = 0;
    bool m_stopped = false;
};
