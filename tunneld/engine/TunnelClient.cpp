/*
 * Accepts local applications' connections on two loopback ports and keeps the links to the relay
 * on which their streams are opened. `connect` starts a dial, whose success puts a link into
 * `m_links` and releases the callers queued in `m_waiters`; `withLink` hands out a link with room
 * or queues the caller. A dropped link leads through `linkLost` to a redial or to `fail`, which,
 * like `stop`, ends in `shutDown`. After that `m_stopped` stays set, and handlers still to come
 * check it before they act. The state has no lock, so everything must run on the one Asio thread.
 */
#include "TunnelClient.h"

#include "FullDeviceSession.h"
#include "Handshake.h"
#include "LinkLog.h"
#include "PeerUser.h"
#include "ProxySession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

/** Connections that may wait for a link being dialled. */
constexpr std::size_t maxWaiters = 256;
/** A link that keeps dropping is given up after this many redials within `redialWindow`. */
constexpr std::size_t maxRedials = 3;
constexpr auto redialWindow = std::chrono::minutes(1);
/** Links one tunnel holds at most: the relay allows a session a few more, for dropped ones. */
constexpr std::size_t maxLinks = 6;
/**
 * Streams a link takes before a further one is used: below the relay's cap by the streams that
 * this side closed and the relay may not have closed yet.
 */
constexpr std::size_t streamsPerLink = wire::maxStreamsPerLink - 64;
/**
 * Room left on all links below which one more is dialled: as many as may wait for it, so that
 * a burst of new connections finds it up.
 */
constexpr std::size_t spareStreams = maxWaiters;
/** After a further link failed (the relay busy, the network gone), the tunnel makes do this long. */
constexpr auto extraLinkPause = std::chrono::seconds(10);

// Streams the link can still take by this side's own limit. A closed link that is still listed has
// none, and a count above the limit is capped first, as the unsigned subtraction would otherwise
// wrap to a huge number.
std::size_t roomOn(const wire::MuxLink &link)
{
    return link.isOpen() ? streamsPerLink - std::min(link.streamCount(), streamsPerLink) : 0;
}

// The text is never empty, which `linkLost` relies on to tell an ended tunnel from a dropped link.
// `None` gets here when a welcome carries no refusal but no session either, and shares the general
// text.
std::string refusalText(wire::Refusal why)
{
    switch (why) {
    case wire::Refusal::BadSignature: return "Server refused this device: the configuration's signature is not valid";
    case wire::Refusal::StaleTime: return "Server refused this device: the configuration has expired; check the computer's date and time";
    case wire::Refusal::NoSubscription: return "Server refused this device: no active subscription";
    case wire::Refusal::UnknownSession: return "Server refused this device: the session has ended; connect again";
    case wire::Refusal::Busy: return "The server is busy; try again later";
    case wire::Refusal::Malformed:
    case wire::Refusal::None: break;
    }
    return "Server refused this device";
}

// The category is compared first because a reason can only be unpacked from an OpenSSL error code;
// the same number in another category means something else.
bool isCertificateError(const asio::error_code &error)
{
    return error.category() == asio::error::get_ssl_category()
        && ERR_GET_REASON(static_cast<unsigned long>(error.value())) == SSL_R_CERTIFICATE_VERIFY_FAILED;
}

} // namespace

/** One attempt to bring up a link: resolve, connect, TLS, hello, welcome; within one time limit. */
struct TunnelClient::Dial
{
    explicit Dial(asio::io_context &io, asio::ssl::context &tls) : resolver(io), tls(std::make_unique<wire::TlsSocket>(io, tls)), timer(io) {}
    asio::ip::tcp::resolver resolver;
    // Held by pointer so that a successful attempt can pass the socket on to its link; it is null
    // from then on.
    std::unique_ptr<wire::TlsSocket> tls;
    asio::steady_timer timer;
    // Set once the attempt has succeeded or failed. Handlers may already be queued when the timer
    // is cancelled or the socket closed, so they check this before they touch the attempt.
    bool over = false;
};

TunnelClient::TunnelClient(asio::io_context &io, TunnelSettings settings, StatusReport report, std::shared_ptr<wire::TrafficCount> traffic)
    : m_io(io)
    , m_settings(std::move(settings))
    , m_report(std::move(report))
    , m_traffic(std::move(traffic))
    , m_tls(wire::clientContext(m_settings.extraCaPem))
    , m_socksAcceptor(io)
    , m_httpAcceptor(io)
{
}

std::string TunnelClient::listen()
{
    const auto loopback = asio::ip::address_v4::loopback();
    for (auto [acceptor, port] : {std::pair{&m_socksAcceptor, m_settings.socksPort}, std::pair{&m_httpAcceptor, m_settings.httpPort}}) {
        asio::error_code error;
        const asio::ip::tcp::endpoint endpoint(loopback, port);
        acceptor->open(endpoint.protocol(), error);
        if (!error)
            acceptor->set_option(asio::socket_base::reuse_address(true), error);
        // Each step runs only if the ones before it succeeded, so `error` holds the first failure
        // when the checks below read it.
        if (!error)
            acceptor->bind(endpoint, error);
        if (!error)
            acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error == asio::error::address_in_use)
            return "Port " + std::to_string(port) + " is already in use";
        if (error)
            return "Cannot open the local proxy on port " + std::to_string(port) + ": " + error.message();
    }
    // Accepting starts only after both ports are bound, so no application is served when `listen`
    // reports a failure.
    acceptOn(m_socksAcceptor, true);
    acceptOn(m_httpAcceptor, false);
    return {};
}

void TunnelClient::acceptOn(asio::ip::tcp::acceptor &acceptor, bool socks)
{
    acceptor.async_accept([this, self = shared_from_this(), &acceptor, socks](const asio::error_code &error, asio::ip::tcp::socket socket) {
        if (m_stopped)
            return;
        // Another user's program is closed before a byte of it is read: the tunnel carries this
        // user's device and traffic only.
        if (!error && isSameUserPeer(socket))
            ProxySession::begin(std::move(socket), self, socks ? ProxySession::Kind::Socks5 : ProxySession::Kind::Http);
        // One accept is pending at a time, and the next is started after a failed accept or a
        // turned-away peer too. Only `m_stopped` ends the loop, which is why `shutDown` sets it
        // before it closes the acceptors.
        acceptOn(acceptor, socks);
    });
}

void TunnelClient::connect()
{
    m_report(TunnelState::Connecting, {});
    if (!m_settings.fullDevice) {
        dial();
        return;
    }
    // In full-device mode the dial waits until the session reports that it has begun; an error
    // there fails the tunnel before the relay is contacted.
    m_fullDevice = std::make_shared<FullDeviceSession>(m_io, m_settings.netHelperSocket);
    m_fullDevice->begin(m_settings.remoteHost, m_settings.remotePort, m_settings.killSwitch, weak_from_this(),
                        [this, self = shared_from_this()](const std::string &error) {
                            if (m_stopped)
                                return;
                            if (error.empty())
                                dial();
                            else
                                fail(error);
                        });
}

// Each step starts the next from its completion handler, and the handlers hold `self` and
// `attempt`, so both outlive the chain. One timer covers all the steps together, not each of them.
// A failed extra link only costs the room it would have brought; any other failure, a redial's
// included, ends the tunnel without a second try.
void TunnelClient::dial(bool extra)
{
    auto attempt = std::make_shared<Dial>(m_io, m_tls);
    auto self = shared_from_this();
    // The first caller, a failed step or the timer, decides the error. Closing the socket
    // completes the operation pending on it with an error, and that handler then finds `over` set
    // and returns.
    const auto giveUp = [this, self, attempt, extra](const std::string &error) {
        if (attempt->over)
            return;
        attempt->over = true;
        attempt->timer.cancel();
        asio::error_code ignored;
        attempt->tls->lowest_layer().close(ignored);
        if (m_stopped)
            return;
        if (extra) {
            extraLinkFailed(error);
            return;
        }
        wire::logDebug("No link to the relay: ", error);
        // Once a link has been up, the user is told that the connection was lost instead of which
        // step of the redial failed.
        fail(m_connected ? "Lost the connection to server " + serverName() : error);
    };
    const std::string unreachable = "Cannot reach server " + serverName();
    wire::logDebug("Dialling the relay at ", serverName(), m_session.empty() ? " for a new session" : extra ? " for one more link" : " to resume its session");

    attempt->timer.expires_after(m_settings.connectTimeLimit);
    attempt->timer.async_wait([giveUp, unreachable](const asio::error_code &error) {
        if (!error)
            giveUp(unreachable + ": no answer in time");
    });
    attempt->resolver.async_resolve(m_settings.remoteHost, std::to_string(m_settings.remotePort),
        [this, self, attempt, giveUp, unreachable, extra](const asio::error_code &error, asio::ip::tcp::resolver::results_type endpoints) {
        if (attempt->over || m_stopped)
            return;
        if (error) {
            giveUp(unreachable + ": the name is unknown");
            return;
        }
        asio::async_connect(attempt->tls->lowest_layer(), endpoints, [this, self, attempt, giveUp, unreachable, extra](const asio::error_code &error, const asio::ip::tcp::endpoint &) {
            if (attempt->over || m_stopped)
                return;
            if (error) {
                giveUp(unreachable);
                return;
            }
            asio::error_code ignored;
            attempt->tls->lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
            // This has to come before the handshake, during which the server's certificate is
            // verified.
            if (!wire::expectPeerName(*attempt->tls, m_settings.remoteHost)) {
                giveUp(unreachable + ": its name cannot be checked");
                return;
            }
            attempt->tls->async_handshake(asio::ssl::stream_base::client, [this, self, attempt, giveUp, unreachable, extra](const asio::error_code &error) {
                if (attempt->over || m_stopped)
                    return;
                if (error) {
                    giveUp(isCertificateError(error) ? unreachable + ": its certificate is not trusted" : unreachable + ": the secure connection failed");
                    return;
                }
                wire::Hello hello = m_settings.credentials;
                // Empty on the first dial, which asks for a new session; redials and extra links
                // name the session they belong to.
                hello.session = m_session;
                wire::writeFrame(*attempt->tls, wire::FrameType::Hello, wire::encode(hello), [this, self, attempt, giveUp, unreachable, extra](const asio::error_code &error) {
                    if (attempt->over || m_stopped)
                        return;
                    if (error) {
                        giveUp(unreachable + ": the server closed the connection");
                        return;
                    }
                    wire::readFrame(*attempt->tls, [this, self, attempt, giveUp, unreachable, extra](const asio::error_code &error, wire::FrameType type, std::vector<std::uint8_t> payload) {
                        if (attempt->over || m_stopped)
                            return;
                        // A read error, a frame of another type and a payload that does not decode
                        // all become an empty result and are told as a closed connection.
                        const auto welcome = error || type != wire::FrameType::Welcome ? std::nullopt : wire::decodeWelcome(payload);
                        if (!welcome) {
                            giveUp(unreachable + ": the server closed the connection");
                            return;
                        }
                        if (welcome->refusal != wire::Refusal::None || welcome->session.empty()) {
                            if (!extra)
                                m_connected = false; // a refusal is told as it is, even on a redial
                            giveUp(refusalText(welcome->refusal));
                            return;
                        }
                        // Must precede the hand-over: a timer that has already expired may still
                        // call `giveUp`, which would otherwise use the socket pointer moved away
                        // below.
                        attempt->over = true;
                        attempt->timer.cancel();
                        admitted(std::move(attempt->tls), welcome->session, extra);
                    });
                });
            });
        });
    });
}

// Turns a welcomed socket into a running link. The link joins `m_links` before the waiters run, so
// that a `withLink` call made by one of them already counts its room.
void TunnelClient::admitted(std::unique_ptr<wire::TlsSocket> tls, const std::string &session, bool extra)
{
    wire::logDebug("The relay welcomed the device", m_session.empty() ? " into a new session" : extra ? " with one more link" : " back into its session");
    if (!extra)
        m_session = session;
    // Only an extra link's own arrival clears the flag. If the tunnel redials while an extra dial
    // is still under way, the redial's success leaves it set, and no second extra dial starts
    // beside the first.
    m_extraDialing = m_extraDialing && !extra;
    // The client owns its links, so a shared pointer in their callbacks would make a cycle that
    // keeps both alive.
    std::weak_ptr<TunnelClient> weak = shared_from_this();
    wire::MuxLink::Callbacks callbacks;
    // Only notes the reason; the tunnel ends when a link next closes and `linkLost` finds the
    // text.
    callbacks.onGoAway = [weak](wire::Refusal why) {
        if (const auto self = weak.lock())
            self->m_endedBecause = why == wire::Refusal::NoSubscription ? "Server refused this device: the subscription has ended" : refusalText(why);
    };
    callbacks.onClosed = [weak](const std::string &) {
        if (const auto self = weak.lock())
            self->linkLost();
    };
    const auto link = std::make_shared<wire::MuxLink>(std::move(tls), std::move(callbacks), m_settings.keepAlive, m_traffic);
    m_links.push_back(link);
    link->start();
    if (!m_connected) {
        m_connected = true;
        m_report(TunnelState::Connected, {});
    }
    releaseWaiters(link);
}

void TunnelClient::extraLinkFailed(const std::string &error)
{
    wire::logDebug("No further link to the relay: ", error, "; the tunnel goes on with ", m_links.size());
    // The flag and the pause are set before the waiters are tried again. Otherwise `withLink`
    // would dial another extra link at once or queue them for one that is not coming. With no link
    // left they are queued again, for the redial.
    m_extraDialing = false;
    m_noExtraLinkUntil = std::chrono::steady_clock::now() + extraLinkPause;
    // The waiting connections take what room is left, or fail.
    auto waiters = std::exchange(m_waiters, {});
    for (auto &use : waiters)
        withLink(std::move(use));
}

void TunnelClient::linkLost()
{
    std::erase_if(m_links, [](const auto &link) { return !link->isOpen(); });
    if (m_stopped)
        return;
    // Checked before the remaining links: once the relay has given a reason on one link, the whole
    // tunnel ends even if others are still open.
    if (!m_endedBecause.empty()) {
        fail(m_endedBecause);
        return;
    }
    if (!m_links.empty())
        return; // the others carry on; a new connection dials again if it needs the room
    const auto now = std::chrono::steady_clock::now();
    // The window slides. After drops at 0, 10 and 20 seconds, a fourth at 30 finds three redials
    // and fails the tunnel; a fourth at 65 finds only two, as the first has aged out, and dials
    // again.
    std::erase_if(m_redials, [now](auto at) { return now - at > redialWindow; });
    if (m_redials.size() >= maxRedials) {
        fail("Lost the connection to server " + serverName());
        return;
    }
    m_redials.push_back(now);
    wire::logDebug("The link dropped; redial ", m_redials.size(), " of ", maxRedials, " within a minute");
    dial();
}

// `m_fullDevice` is kept, unlike in `stop`, so that `blocking` can still ask it and a later `stop`
// can lift what it holds.
void TunnelClient::fail(const std::string &error)
{
    shutDown();
    if (m_fullDevice)
        m_fullDevice->end(false); // a kill switch stays until the user stops the tunnel
    m_report(TunnelState::Disconnected, error);
}

// Also works after a failure: `shutDown` then returns at once, but full-device mode is still
// ended. The pointer is moved out, so a second call finds none and runs `stopped` directly.
void TunnelClient::stop(std::function<void()> stopped)
{
    shutDown();
    if (const auto fullDevice = std::move(m_fullDevice))
        fullDevice->end(true, std::move(stopped));
    else if (stopped)
        stopped();
}

bool TunnelClient::blocking() const
{
    return m_fullDevice && m_fullDevice->blocking();
}

void TunnelClient::shutDown()
{
    if (m_stopped)
        return;
    // Set before anything is closed, so that the links closing below do not set off a redial and a
    // waiter that asks again gets null at once.
    m_stopped = true;
    asio::error_code ignored;
    m_socksAcceptor.close(ignored);
    m_httpAcceptor.close(ignored);
    // The loop runs over a detached list because a closing link leads to `linkLost`, which erases
    // from `m_links`.
    for (const auto &link : std::exchange(m_links, {}))
        link->close("the tunnel stopped");
    releaseWaiters(nullptr);
}

void TunnelClient::withLink(std::function<void(std::shared_ptr<wire::MuxLink>)> use)
{
    if (m_stopped) {
        use(nullptr);
        return;
    }
    // Balancing comes before the search because it may close a link and so change `m_links`. An
    // extra dial it starts does not delay this caller while an open link still has room.
    balanceLinks();
    const auto roomy = std::find_if(m_links.begin(), m_links.end(), [](const auto &link) { return roomOn(*link) > 0; });
    if (roomy != m_links.end()) {
        use(*roomy);
        return;
    }
    // The first link, a redial or a further link is under way: the connection waits for it.
    const bool linkComing = m_links.empty() || m_extraDialing;
    // An empty `m_links` in a running tunnel means a first dial or redial is expected. A caller
    // beyond the 256 that may wait gets null at once instead of queueing.
    if (linkComing && m_waiters.size() < maxWaiters)
        m_waiters.push_back(std::move(use));
    else
        use(nullptr);
}

// Runs on each `withLink` call, not on a timer, so an idle link stays until a later connection
// asks for a link.
void TunnelClient::balanceLinks()
{
    if (m_links.empty())
        return;
    std::size_t room = 0;
    for (const auto &link : m_links)
        room += roomOn(*link);
    // With 200 streams of room left on all links, below the 256 wanted, a further link is dialled,
    // unless one is already under way, six are held or the pause after a failure still runs.
    if (room < spareStreams) {
        if (!m_extraDialing && m_links.size() < maxLinks && std::chrono::steady_clock::now() >= m_noExtraLinkUntil) {
            m_extraDialing = true;
            dial(true);
        }
        return;
    }
    // Apart from the first, a link without streams goes once the others have room to spare twice over.
    const auto idle = std::find_if(std::next(m_links.begin()), m_links.end(), [](const auto &link) { return link->streamCount() == 0; });
    // An idle link's own room is `streamsPerLink`, so the difference is what the others keep. At
    // least 512 must remain, twice the 256 below which a link is dialled; 257 more streams then
    // have to open before the next dial, and links do not come and go in turn.
    if (idle != m_links.end() && room - streamsPerLink >= 2 * spareStreams) {
        const auto link = *idle; // closing it takes it out of `m_links`
        link->close("no longer needed: the other links have room");
    }
}

// The list is emptied before the first callback runs, since a callback may call `withLink` and
// queue itself again; it then lands in the fresh list and not in the one being walked.
void TunnelClient::releaseWaiters(const std::shared_ptr<wire::MuxLink> &link)
{
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto &use : waiters)
        use(link);
}

void openStream(const std::shared_ptr<wire::MuxLink> &link, const wire::Target &target, asio::ip::tcp::socket socket, std::string toLocal,
                std::string toRemote, std::function<std::string(wire::OpenFailure)> refusal)
{
    // The stream is held only until the relay answers; then it holds itself through its socket's handlers.
    auto stream = std::make_shared<std::shared_ptr<wire::MuxStream>>();
    *stream = link->open(target, std::move(socket), [stream, toLocal = std::move(toLocal), toRemote = std::move(toRemote),
                                                     refusal = std::move(refusal)](std::optional<wire::OpenFailure> failure) mutable {
        // Moving the pointer out empties the shared slot, which ends the hold that this callback
        // has on its stream. If the callback ran again, it would find the slot empty and do
        // nothing.
        const auto opened = std::move(*stream);
        if (!opened)
            return;
        if (!failure)
            opened->start(std::move(toLocal), std::move(toRemote));
        else
            opened->reject(refusal(*failure));
    });
}

std::string TunnelClient::serverName() const
{
    return wire::HostAndPort{m_settings.remoteHost, m_settings.remotePort}.text();
}
