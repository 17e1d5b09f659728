/*
 * Limits warnings by keeping, per address, the time of the last one let through and a count of
 * those held back since.
 */
#include "PeerWarnings.h"

namespace relay {
namespace {

constexpr auto interval = std::chrono::seconds(1);
constexpr std::size_t maxPeers = 4096;

} // namespace

std::optional<std::size_t> PeerWarnings::pass(const asio::ip::address &peer, Clock::time_point now)
{
    if (m_peers.size() >= maxPeers && !m_peers.contains(peer))
        std::erase_if(m_peers, [now](const auto &entry) { return now - entry.second.lastWarned >= interval; });
    if (m_peers.size() >= maxPeers && !m_peers.contains(peer))
        return std::nullopt;
    const auto [found, isNew] = m_peers.try_emplace(peer, Peer{now, 0});
    Peer &known = found->second;
    if (isNew)
        return 0;
    // Held-back warnings leave `lastWarned` alone, so a steady stream still gets through: at 0,
    // 0.3, 0.6 and 1.1 seconds the results are 0, none, none and 2.
    if (now - known.lastWarned < interval) {
        ++known.heldBack;
        return std::nullopt;
    }
    const std::size_t heldBack = known.heldBack;
    known = Peer{now, 0};
    return heldBack;
}

} // namespace relay
