/*
 * Keeps the relay's sessions in one map from token to session, each with weak pointers to its
 * links, so the map does not keep a link alive. A session enters through `open`, gains links
 * through `addLink`, and leaves when its subscription is over, when it has had no link for longer
 * than the grace, when a newer session of its device needs the place, or when the table stops. A
 * timer that arms itself again drives the recheck behind the first two. Closed links stay listed
 * until `forgetClosedLinks` runs, so code that counts links either prunes first or tests `isOpen`.
 */
#include "SessionTable.h"

#include "LogCategories.h"

#include <openssl/rand.h>

#include <algorithm>

namespace relay {
namespace {

// How long a link stays open after it was told that its session is over.
constexpr auto goAwayGrace = std::chrono::seconds(2);

// Writes 32 random bytes as 64 hex digits, the high half of each byte first: 0xa7 becomes "a7".
std::string newSessionToken()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char byte : bytes) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

} // namespace

bool SessionTable::Session::hasLinks() const
{
    return std::any_of(links.begin(), links.end(), [](const std::weak_ptr<wire::MuxLink> &weak) {
        const auto link = weak.lock();
        return link && link->isOpen();
    });
}

std::size_t SessionTable::Session::streamsHeld() const
{
    std::size_t held = 0;
    for (const auto &weak : links) {
        if (const auto link = weak.lock(); link && link->isOpen())
            held += link->streamCount() + link->associationCount(); // each holds a descriptor
    }
    return held;
}

void SessionTable::Session::forgetClosedLinks()
{
    std::erase_if(links, [](const std::weak_ptr<wire::MuxLink> &weak) {
        const auto link = weak.lock();
        return !link || !link->isOpen();
    });
}

SessionTable::SessionTable(asio::io_context &io, const RelaySettings &settings, AskSubscription askSubscription)
    : m_io(io), m_settings(settings), m_askSubscription(std::move(askSubscription)), m_recheckTimer(io)
{
}

bool SessionTable::grantedTo(const std::string &token, const std::string &deviceId) const
{
    const auto found = m_sessions.find(token);
    return found != m_sessions.end() && found->second.deviceId == deviceId;
}

// Prunes closed links from each session of the device it visits, so that only open ones count. The
// session's cap is tested inside the loop, the device's only on the full sum: with caps of 4 and
// 8, sessions holding 3 and 5 links leave no room for the device even when the first one is
// resumed.
std::string_view SessionTable::linkCapReached(const std::string &deviceId, const std::string &token)
{
    std::size_t deviceLinks = 0;
    for (auto &[each, session] : m_sessions) {
        if (session.deviceId != deviceId)
            continue;
        session.forgetClosedLinks();
        deviceLinks += session.links.size();
        if (each == token && session.links.size() >= m_settings.maxLinksPerSession)
            return "the session holds its most links";
    }
    return deviceLinks < m_settings.maxLinksPerDevice ? std::string_view() : "the device holds its most links";
}

std::optional<std::string> SessionTable::open(const std::string &deviceId, std::string_view &capReached)
{
    capReached = makeRoomFor(deviceId);
    if (!capReached.empty())
        return std::nullopt;
    std::string token = newSessionToken();
    // `lastSeen` starts at the grant, so a session still waiting for its first link gets the whole
    // grace before `recheck` drops it.
    m_sessions.emplace(token, Session{deviceId, {}, Clock::now()});
    return token;
}

/**
 * The cap that a new session for `deviceId` would pass, or empty when it may be granted. At the
 * device's cap its oldest session without a link gives way (a client that reconnects leaves
 * such sessions behind).
 */
std::string_view SessionTable::makeRoomFor(const std::string &deviceId)
{
    std::size_t held = 0;
    auto oldestIdle = m_sessions.end();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
        if (it->second.deviceId != deviceId)
            continue;
        ++held;
        if (!it->second.hasLinks() && (oldestIdle == m_sessions.end() || it->second.created < oldestIdle->second.created))
            oldestIdle = it;
    }
    // The device's cap comes first because giving way there also lowers the total: when the relay
    // holds 100 sessions of at most 100, a device at its own cap can still get a new one in place
    // of its oldest idle one.
    if (held >= m_settings.maxSessionsPerDevice) {
        if (oldestIdle == m_sessions.end())
            return "the device holds its most sessions, each with a link";
        m_sessions.erase(oldestIdle);
    }
    return m_sessions.size() < m_settings.maxSessions ? std::string_view() : "the relay holds its most sessions";
}

// Does not test the caps: `linkCapReached` has to be asked before. A token no longer in the table
// adds nothing.
void SessionTable::addLink(const std::string &token, const std::shared_ptr<wire::MuxLink> &link)
{
    if (const auto found = m_sessions.find(token); found != m_sessions.end())
        found->second.links.push_back(link);
}

void SessionTable::shedGreediest()
{
    Session *greediest = nullptr;
    std::size_t most = 0;
    for (auto &[token, session] : m_sessions) {
        const std::size_t held = session.streamsHeld();
        // Strictly more, so a session without streams is not chosen and a tie keeps the one met
        // first.
        if (held > most) {
            most = held;
            greediest = &session;
        }
    }
    if (!greediest)
        return;
    // Only the links are closed. The session keeps its place and its token, so the client can
    // resume it within the grace.
    for (const auto &weak : greediest->links) {
        if (const auto link = weak.lock(); link && link->isOpen()) {
            qCWarning(lcRelay).noquote().nospace() << "Closing the link with " << QUtf8StringView(link->peer())
                                                   << ": the relay is short of descriptors and its session holds the most streams, " << most;
            link->close("the relay is short of descriptors and this session holds the most streams");
        }
    }
}

void SessionTable::scheduleRecheck()
{
    m_recheckTimer.expires_after(m_settings.subscriptionRecheck);
    m_recheckTimer.async_wait([this](const asio::error_code &error) {
        // `m_stopped` is tested as well because a handler already queued when `stop` cancels the
        // timer still arrives without an error.
        if (error || m_stopped)
            return;
        recheck();
        scheduleRecheck();
    });
}

void SessionTable::recheck()
{
    const auto now = Clock::now();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        Session &session = it->second;
        session.forgetClosedLinks();
        if (!session.links.empty())
            session.lastSeen = now;
        // The grace runs from the last recheck that saw an open link, not from the moment the link
        // closed. With a recheck every 60 s and a grace of 90 s, a session last seen at 0 s
        // survives the check at 60 s and goes at 120 s.
        if (session.links.empty() && now - session.lastSeen > m_settings.sessionGrace) {
            it = m_sessions.erase(it);
            continue;
        }
        m_askSubscription(session.deviceId, [this, token = it->first](bool active) {
            if (!active)
                end(token);
        });
        ++it;
    }
}

/** The subscription is over: every link of the session is told and then closed. */
void SessionTable::end(const std::string &token)
{
    // The answer may come after the session expired, gave way to a newer one or was cleared by
    // `stop`, so it is looked up again by token.
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end())
        return;
    qCDebug(lcRelay) << "Ending a session: its subscription is over";
    for (const auto &weak : found->second.links) {
        if (const auto link = weak.lock()) {
            link->goAway(wire::Refusal::NoSubscription);
            // The handler holds both the timer and the link: without the first the timer would be
            // destroyed, and its wait cancelled, on leaving this block.
            auto timer = std::make_shared<asio::steady_timer>(m_io, goAwayGrace);
            timer->async_wait([timer, link](const asio::error_code &) { link->close("the session ended"); });
        }
    }
    // The session goes at once, not after the grace, so its token cannot be resumed while its
    // links are closing.
    m_sessions.erase(found);
}

void SessionTable::stop()
{
    m_stopped = true;
    m_recheckTimer.cancel();
    for (auto &[token, session] : m_sessions) {
        for (const auto &weak : session.links) {
            if (const auto link = weak.lock())
                link->close("the relay stopped");
        }
    }
    m_sessions.clear();
}

} // namespace relay
