#pragma once

#include "MuxLink.h"

#include <asio.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/**
 * @brief A SOCKS5 UDP ASSOCIATE (RFC 1928 §7) served through the tunnel: a UDP socket on
 * 127.0.0.1 (any free port) whose datagrams go into one association of the link, and back.
 *
 * Only the client of the control connection is served: datagrams must come from that
 * connection's peer address and from one port, the one the request named or else the first
 * datagram's, and the socket they come from must be this user's (as the control connection's
 * owner is checked), else they are dropped. A fragment (FRAG ≠ 0) or a malformed header is dropped. The association ends with
 * its control connection, and the control connection with the association.
 */
class SocksUdpRelay : public std::enable_shared_from_this<SocksUdpRelay>
{
public:
    /**
     * Serves a UDP ASSOCIATE on `link` for the control connection `control`, whose request
     * named `clientPort` (0: not known). Answers the request on `control` either way.
     */
    static void begin(const std::shared_ptr<wire::MuxLink> &link, asio::ip::tcp::socket control, std::uint16_t clientPort);

    SocksUdpRelay(const std::shared_ptr<wire::MuxLink> &link, asio::ip::tcp::socket control, std::uint16_t clientPort);

private:
    /** Binds the UDP socket and opens the association; then answers the request. */
    void start();
    void answer(std::uint8_t code);
    /** Reads the control connection only to see it end; whatever it sends is dropped. */
    void watchControl();
    void receive();
    /** Whether the socket that sent the datagram in `m_from` is this user's; if so, its port is the client's from now on. */
    bool checkSender();
    void deliver(const wire::Target &source, std::span<const std::uint8_t> bytes);
    /** Ends the association, the UDP socket and the control connection. */
    void end();

    std::weak_ptr<wire::MuxLink> m_link;
    std::uint32_t m_association = 0;
    asio::ip::tcp::socket m_control;
    asio::ip::udp::socket m_udp;
    asio::ip::address m_clientAddress;
    std::uint16_t m_clientPort;
    asio::ip::udp::endpoint m_from;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_outgoing;
    std::array<std::uint8_t, 256> m_controlBuffer{};
    bool m_senderChecked = false;
    bool m_ended = false;
};
