#pragma once

#include "MuxLink.h"

#include <memory>
#include <vector>

class TunnelClient;

/**
 * @brief One local application's connection to a proxy, until its request has been read and a
 * stream to the target opened: reads the SOCKS5 or HTTP request (bounded size, bounded time),
 * asks the tunnel for a stream and hands the socket over to it (or, for a SOCKS5 UDP
 * ASSOCIATE, to a `SocksUdpRelay`).
 */
class ProxySession : public std::enable_shared_from_this<ProxySession>
{
public:
    enum class Kind { Socks5, Http };

    static void begin(asio::ip::tcp::socket socket, std::shared_ptr<TunnelClient> tunnel, Kind kind);

    ProxySession(asio::ip::tcp::socket socket, std::shared_ptr<TunnelClient> tunnel, Kind kind);

private:
    enum class Phase { Greeting, Request, Opening };

    void read();
    void consume();
    void open(wire::Target target, std::string successReply, std::string toRemote);
    void associate(std::uint16_t clientPort);
    void replyAndClose(std::string reply);
    void close();

    asio::ip::tcp::socket m_socket;
    std::shared_ptr<TunnelClient> m_tunnel;
    Kind m_kind;
    Phase m_phase = Phase::Greeting;
    asio::steady_timer m_timer;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_filled = 0;
};
