#pragma once

#include "LinkLog.h"

#include <asio/ip/tcp.hpp>

#include <cstdint>

/** Opens `acceptor` on `address`, any free port; the port, or 0 (logged) when it cannot listen. */
inline std::uint16_t listenOnAnyPort(asio::ip::tcp::acceptor &acceptor, const asio::ip::address &address)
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
