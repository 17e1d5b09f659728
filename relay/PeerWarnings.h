#pragma once

#include "LogCategories.h"

#include <asio.hpp>

#include <QString>

#include <chrono>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace relay {

/**
 * @brief Lets through the first warning about each peer address per second: a peer that
 * reconnects in a loop at the accept rate costs the log one line a second, and the next line
 * says how many were held back meanwhile.
 *
 * It remembers a few thousand addresses; while more than that drew a warning within the last
 * second, warnings about further ones are held back uncounted, and making room forgets the
 * counts of peers that went quiet. Relay thread only.
 */
class PeerWarnings
{
public:
    using Clock = std::chrono::steady_clock;

    /** Stands for the relay as a whole, in warnings about it rather than about one peer. */
    static asio::ip::address relayItself() { return {}; }

    /** Whether a warning about `peer` may go out now: if so, how many were held back since its last one. */
    std::optional<std::size_t> pass(const asio::ip::address &peer, Clock::time_point now = Clock::now());

    /** Writes the warning `line()` about `peer` in lcRelay, unless `pass` holds it back; `line` runs only if not. */
    template <typename Line>
    void warn(const asio::ip::address &peer, Line line)
    {
        const auto heldBack = pass(peer);
        if (!heldBack)
            return;
        QString text = line();
        if (*heldBack > 0)
            text += QStringLiteral(" (%1 more held back since the last)").arg(*heldBack);
        qCWarning(lcRelay).noquote() << text;
    }

private:
    struct Peer
    {
        Clock::time_point lastWarned;
        std::size_t heldBack = 0;
    };

    std::unordered_map<asio::ip::address, Peer> m_peers;
};

} // namespace relay
