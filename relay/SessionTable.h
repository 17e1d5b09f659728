#pragma once

#include "MuxLink.h"
#include "Relay.h"

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace relay {

/** Asks the host whether `deviceId` has an active subscription; `then` runs on the relay's thread. */
using AskSubscription = std::function<void(const std::string &deviceId, std::function<void(bool active)> then)>;

/**
 * @brief The sessions the relay granted, by token, and the links each one holds: their caps,
 * the periodic subscription recheck that ends a session, and shedding the greediest session
 * when descriptors run short.
 *
 * Runs on the relay's thread. Its timers' handlers capture `this`: it must live as long as the
 * io_context's handlers (`Relay::Impl` declares the io_context before it).
 */
class SessionTable
{
public:
    SessionTable(asio::io_context &io, const RelaySettings &settings, AskSubscription askSubscription);

    bool contains(const std::string &token) const { return m_sessions.contains(token); }
    /** Whether `token` names a session granted to `deviceId`. */
    bool grantedTo(const std::string &token, const std::string &deviceId) const;
    /**
     * The cap on open links that one more link of the device (resuming session `token`, if
     * any) would pass, for the log; empty when both are below their caps.
     */
    std::string_view linkCapReached(const std::string &deviceId, const std::string &token);
    /** A new session's token for `deviceId`; none when the caps on sessions leave no room, and `capReached` names the cap. */
    std::optional<std::string> open(const std::string &deviceId, std::string_view &capReached);
    void addLink(const std::string &token, const std::shared_ptr<wire::MuxLink> &link);
    /**
     * Running short of descriptors: the session whose links hold the most streams and datagram
     * associations loses its links (it may reconnect), so that no one device's sockets keep
     * everyone else out.
     */
    void shedGreediest();
    /** Re-asks every session's subscription after `RelaySettings::subscriptionRecheck`, and again until `stop`. */
    void scheduleRecheck();
    /** Closes every link and forgets every session. */
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    struct Session
    {
        std::string deviceId;
        std::vector<std::weak_ptr<wire::MuxLink>> links;
        Clock::time_point lastSeen;
        Clock::time_point created = Clock::now();

        bool hasLinks() const;
        std::size_t streamsHeld() const;
        void forgetClosedLinks();
    };

    std::string_view makeRoomFor(const std::string &deviceId);
    void recheck();
    void end(const std::string &token);

    asio::io_context &m_io;
    const RelaySettings &m_settings;
    AskSubscription m_askSubscription;
    asio::steady_timer m_recheckTimer;
    std::unordered_map<std::string, Session> m_sessions;
    bool m_stopped = false;
};

} // namespace relay
