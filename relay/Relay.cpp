#include "Relay.h"

#include "DescriptorReserve.h"
#include "Handshake.h"
#include "TargetPolicy.h"
#include "core/TunnelConfig.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QString>

#include <algorithm>
#include <list>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

namespace relay {
namespace {

/** Threads that look up target names, for all links together. */
constexpr std::size_t resolverThreads = 16;
/** Lookups one link may have running; its further ones wait. */
constexpr std::size_t lookupsPerLink = 4;
constexpr auto goAwayGrace = std::chrono::seconds(2);
/** How long accepting rests when the process is out of descriptors, instead of failing in a busy loop. */
constexpr auto acceptRest = std::chrono::milliseconds(100);

using Clock = std::chrono::steady_clock;

bool sameDigest(const QString &expected, const std::string &given)
{
    const QByteArray bytes = expected.toLatin1();
    return std::size_t(bytes.size()) == given.size() && CRYPTO_memcmp(bytes.constData(), given.data(), given.size()) == 0;
}

std::optional<qint64> secondsFrom(const std::string &text)
{
    if (text.empty() || text.size() > 12 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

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

wire::OpenFailure failureOf(const asio::error_code &error)
{
    if (error == asio::error::access_denied || error == asio::error::no_permission)
        return wire::OpenFailure::NotAllowed; // by the policy, or by the host's firewall
    if (error == asio::error::connection_refused)
        return wire::OpenFailure::ConnectionRefused;
    if (error == asio::error::network_unreachable)
        return wire::OpenFailure::NetworkUnreachable;
    if (error == asio::error::host_unreachable || error == asio::error::host_not_found || error == asio::error::host_not_found_try_again)
        return wire::OpenFailure::HostUnreachable;
    if (error == asio::error::timed_out || error == asio::error::operation_aborted)
        return wire::OpenFailure::TimedOut;
    return wire::OpenFailure::General;
}

/** Failures of accept that mean the process or the system ran out of something, not that a peer failed. */
bool outOfResources(const asio::error_code &error)
{
    return error == asio::error::no_descriptors || error.value() == ENFILE || error == asio::error::no_buffer_space
        || error == asio::error::no_memory;
}

/** A TLS connection between accept and the end of its first handshake. */
struct Arrival
{
    Arrival(asio::ip::tcp::socket socket, asio::ip::address from, asio::ssl::context &tls)
        : stream(std::make_unique<wire::TlsSocket>(std::move(socket), tls)), from(std::move(from)), timer(stream->get_executor())
    {
    }
    std::unique_ptr<wire::TlsSocket> stream;
    asio::ip::address from;
    asio::steady_timer timer;
    Clock::time_point accepted = Clock::now();
    std::list<std::shared_ptr<Arrival>>::iterator place; ///< in `Relay::Impl::arrivals`
    bool settled = false;
};

/** A target being resolved and connected for one stream. */
struct Connector
{
    explicit Connector(asio::io_context &io) : socket(io), timer(io) {}
    /** Ends the attempt: neither its timer nor its lookup answers any more. */
    void cancel()
    {
        cancelled = true;
        timer.cancel();
        if (lookup)
            lookup->cancelled = true;
    }
    std::shared_ptr<HostResolver::Ticket> lookup;
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    bool cancelled = false;
};

} // namespace

struct Relay::Impl : std::enable_shared_from_this<Relay::Impl>
{
    struct Session
    {
        std::string deviceId;
        std::vector<std::weak_ptr<wire::MuxLink>> links;
        Clock::time_point lastSeen;
        Clock::time_point created = Clock::now();

        bool hasLinks() const
        {
            return std::any_of(links.begin(), links.end(), [](const std::weak_ptr<wire::MuxLink> &weak) {
                const auto link = weak.lock();
                return link && link->isOpen();
            });
        }

        std::size_t streamsHeld() const
        {
            std::size_t held = 0;
            for (const auto &weak : links) {
                if (const auto link = weak.lock(); link && link->isOpen())
                    held += link->streamCount();
            }
            return held;
        }

        void forgetClosedLinks()
        {
            std::erase_if(links, [](const std::weak_ptr<wire::MuxLink> &weak) {
                const auto link = weak.lock();
                return !link || !link->isOpen();
            });
        }
    };
    /** A link by its number (never reused), and a stream of it. */
    using StreamKey = std::pair<std::uint64_t, std::uint32_t>;

    asio::io_context io; // first member: destroyed last, with every handler still queued
    RelaySettings settings;
    SubscriptionCheck check;
    HostResolver resolver;
    std::optional<asio::ssl::context> tls;
    std::optional<TargetPolicy> policy;
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer acceptRestTimer{io};
    asio::steady_timer recheckTimer{io};
    DescriptorReserve reserve = DescriptorReserve::ofThisProcess();
    std::thread thread;
    std::uint16_t port = 0;
    bool stopped = false;
    /** Unsettled connections, oldest first. */
    std::list<std::shared_ptr<Arrival>> arrivals;
    std::unordered_map<std::string, Session> sessions;
    std::uint64_t linksStarted = 0;
    std::map<StreamKey, std::shared_ptr<Connector>> connecting;

    Impl(RelaySettings s, SubscriptionCheck c)
        : settings(std::move(s)), check(std::move(c)), resolver(io.get_executor(), settings.lookup, resolverThreads, lookupsPerLink)
    {
    }

    void acceptNext()
    {
        acceptor.async_accept([this](const asio::error_code &error, asio::ip::tcp::socket socket) {
            if (stopped)
                return;
            if (outOfResources(error)) {
                shedGreediestSession();
                acceptRestTimer.expires_after(acceptRest);
                acceptRestTimer.async_wait([this](const asio::error_code &cancelled) {
                    if (!cancelled && !stopped)
                        acceptNext();
                });
                return;
            }
            asio::error_code unknownPeer;
            const auto peer = error ? asio::ip::tcp::endpoint() : socket.remote_endpoint(unknownPeer);
            if (!error && !unknownPeer) {
                if (reserve.holds(socket.native_handle()))
                    shedGreediestSession(); // the newcomer is let in on the reserve; the next ones need room
                asio::error_code ignored;
                socket.set_option(asio::ip::tcp::no_delay(true), ignored); // frames are small and latency counts
                makeRoomFor(peer.address());
                handshake(std::make_shared<Arrival>(std::move(socket), peer.address(), *tls));
            }
            acceptNext();
        });
    }

    /**
     * Running short of descriptors: the session whose links hold the most streams loses its
     * links (it may reconnect), so that no one device's streams keep everyone else out.
     */
    void shedGreediestSession()
    {
        Session *greediest = nullptr;
        std::size_t most = 0;
        for (auto &[token, session] : sessions) {
            const std::size_t held = session.streamsHeld();
            if (held > most) {
                most = held;
                greediest = &session;
            }
        }
        if (!greediest)
            return;
        for (const auto &weak : greediest->links) {
            if (const auto link = weak.lock())
                link->close("the relay is short of descriptors and this session holds the most streams");
        }
    }

    /**
     * Over a cap on unsettled connections, the oldest one under it goes: whoever fills the
     * table must keep doing so, while an honest client's handshake takes milliseconds.
     */
    void makeRoomFor(const asio::ip::address &from)
    {
        const auto sameSource = [&from](const std::shared_ptr<Arrival> &arrival) { return arrival->from == from; };
        const std::size_t fromSource = std::size_t(std::count_if(arrivals.begin(), arrivals.end(), sameSource));
        if (fromSource > 0 && fromSource >= settings.maxHandshakesPerAddress)
            settle(*std::find_if(arrivals.begin(), arrivals.end(), sameSource), false);
        else if (!arrivals.empty() && arrivals.size() >= settings.maxHandshakes)
            settle(arrivals.front(), false);
    }

    void expireAt(const std::shared_ptr<Arrival> &arrival, Clock::time_point deadline)
    {
        arrival->timer.expires_at(deadline);
        arrival->timer.async_wait([this, arrival](const asio::error_code &error) {
            if (!error)
                settle(arrival, false);
        });
    }

    void handshake(const std::shared_ptr<Arrival> &arrival)
    {
        arrival->place = arrivals.insert(arrivals.end(), arrival);
        // A connection gets the whole time limit only once its TLS hello starts to arrive.
        expireAt(arrival, arrival->accepted + settings.helloTimeLimit);
        arrival->stream->lowest_layer().async_wait(asio::socket_base::wait_read, [this, arrival](const asio::error_code &error) {
            if (error || arrival->settled) {
                settle(arrival, false);
                return;
            }
            expireAt(arrival, arrival->accepted + settings.handshakeTimeLimit);
            tlsHandshake(arrival);
        });
    }

    void tlsHandshake(const std::shared_ptr<Arrival> &arrival)
    {
        arrival->stream->async_handshake(asio::ssl::stream_base::server, [this, arrival](const asio::error_code &error) {
            if (error || arrival->settled) {
                settle(arrival, false);
                return;
            }
            wire::readFrame(*arrival->stream, [this, arrival](const asio::error_code &error, wire::FrameType type, std::vector<std::uint8_t> payload) {
                if (error || arrival->settled || type != wire::FrameType::Hello) {
                    settle(arrival, false);
                    return;
                }
                auto hello = wire::decodeHello(payload);
                if (!hello) {
                    refuse(arrival, wire::Refusal::Malformed);
                    return;
                }
                const wire::Refusal verdict = verify(*hello);
                if (verdict != wire::Refusal::None) {
                    refuse(arrival, verdict);
                    return;
                }
                const std::string deviceId = hello->deviceId;
                askSubscription(deviceId, [this, arrival, hello = std::move(*hello)](bool active) {
                    if (arrival->settled)
                        return;
                    if (active)
                        admit(arrival, hello);
                    else
                        refuse(arrival, wire::Refusal::NoSubscription);
                });
            });
        });
    }

    /** Ends the first handshake: the connection either became a link or is dropped. */
    void settle(const std::shared_ptr<Arrival> &arrival, bool admitted)
    {
        if (arrival->settled)
            return;
        arrival->settled = true;
        arrivals.erase(arrival->place);
        arrival->timer.cancel();
        if (!admitted) {
            asio::error_code ignored;
            arrival->stream->lowest_layer().close(ignored);
        }
    }

    wire::Refusal verify(const wire::Hello &hello) const
    {
        // Everything in a Hello is printable ASCII; nothing else reaches the subscription check.
        for (const std::string *field : {&hello.deviceId, &hello.code, &hello.time, &hello.sign, &hello.session}) {
            if (!std::all_of(field->begin(), field->end(), [](char c) { return c > ' ' && c < 0x7f; }))
                return wire::Refusal::Malformed;
        }
        if (hello.deviceId.empty())
            return wire::Refusal::Malformed;
        if (!hello.session.empty()) {
            const auto found = sessions.find(hello.session);
            const bool known = found != sessions.end() && found->second.deviceId == hello.deviceId;
            return known ? wire::Refusal::None : wire::Refusal::UnknownSession;
        }
        const auto time = secondsFrom(hello.time);
        if (!time)
            return wire::Refusal::Malformed;
        const QString deviceId = QString::fromStdString(hello.deviceId);
        const QString code = TunnelConfig::codeFor(QString::fromStdString(settings.publicHost), QString::number(settings.publicPort ? settings.publicPort : port), deviceId,
                                                   QString::fromStdString(settings.codeKey));
        if (!sameDigest(code, hello.code) || !sameDigest(TunnelConfig::signFor(code, *time, QString::fromStdString(settings.signKey)), hello.sign))
            return wire::Refusal::BadSignature;
        const qint64 now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        if (std::llabs(now - *time) > settings.maxClockSkew.count())
            return wire::Refusal::StaleTime;
        return wire::Refusal::None;
    }

    void askSubscription(const std::string &deviceId, std::function<void(bool)> then)
    {
        auto answered = std::make_shared<std::atomic_bool>(false);
        std::weak_ptr<Impl> weak = shared_from_this();
        check(deviceId, [weak, answered, then = std::move(then)](bool active) {
            if (answered->exchange(true))
                return;
            if (const auto self = weak.lock())
                asio::post(self->io, [then, active] { then(active); });
        });
    }

    void refuse(const std::shared_ptr<Arrival> &arrival, wire::Refusal why)
    {
        wire::writeFrame(*arrival->stream, wire::FrameType::Welcome, wire::encode(wire::Welcome{why, {}}),
                         [this, arrival](const asio::error_code &) { settle(arrival, false); });
    }

    void admit(const std::shared_ptr<Arrival> &arrival, const wire::Hello &hello)
    {
        std::string token = hello.session;
        if (!hasLinkRoom(hello.deviceId, token)) {
            refuse(arrival, wire::Refusal::Busy);
            return;
        }
        if (token.empty()) {
            if (!makeSessionRoom(hello.deviceId)) {
                refuse(arrival, wire::Refusal::Busy);
                return;
            }
            token = newSessionToken();
            sessions.emplace(token, Session{hello.deviceId, {}, Clock::now()});
        }
        wire::writeFrame(*arrival->stream, wire::FrameType::Welcome, wire::encode(wire::Welcome{wire::Refusal::None, token}),
                         [this, arrival, token](const asio::error_code &error) {
                             const auto session = sessions.find(token);
                             if (error || arrival->settled || session == sessions.end()) {
                                 settle(arrival, false);
                                 return;
                             }
                             settle(arrival, true);
                             session->second.links.push_back(startLink(std::move(arrival->stream)));
                         });
    }

    /** Whether the device, and the session it resumes (if any), are below their caps on open links. */
    bool hasLinkRoom(const std::string &deviceId, const std::string &token)
    {
        std::size_t deviceLinks = 0;
        for (auto &[each, session] : sessions) {
            if (session.deviceId != deviceId)
                continue;
            session.forgetClosedLinks();
            deviceLinks += session.links.size();
            if (each == token && session.links.size() >= settings.maxLinksPerSession)
                return false;
        }
        return deviceLinks < settings.maxLinksPerDevice;
    }

    /**
     * Whether a new session for `deviceId` may be granted. At the device's cap its oldest
     * session without a link gives way (a client that reconnects leaves such sessions behind).
     */
    bool makeSessionRoom(const std::string &deviceId)
    {
        std::size_t held = 0;
        auto oldestIdle = sessions.end();
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->second.deviceId != deviceId)
                continue;
            ++held;
            if (!it->second.hasLinks() && (oldestIdle == sessions.end() || it->second.created < oldestIdle->second.created))
                oldestIdle = it;
        }
        if (held >= settings.maxSessionsPerDevice) {
            if (oldestIdle == sessions.end())
                return false;
            sessions.erase(oldestIdle);
        }
        return sessions.size() < settings.maxSessions;
    }

    std::shared_ptr<wire::MuxLink> startLink(std::unique_ptr<wire::TlsSocket> stream)
    {
        auto self = std::make_shared<std::weak_ptr<wire::MuxLink>>();
        const std::uint64_t linkNumber = ++linksStarted;
        wire::MuxLink::Callbacks callbacks;
        callbacks.onOpen = [this, self, linkNumber](std::uint32_t id, wire::Target target) {
            if (const auto link = self->lock())
                connectTarget(link, {linkNumber, id}, std::move(target));
        };
        callbacks.onOpenCancelled = [this, linkNumber](std::uint32_t id) { cancelConnect({linkNumber, id}); };
        callbacks.onClosed = [this, linkNumber](const std::string &) {
            for (auto it = connecting.lower_bound({linkNumber, 0}); it != connecting.end() && it->first.first == linkNumber;)
                cancelConnect((it++)->first);
        };
        auto link = std::make_shared<wire::MuxLink>(std::move(stream), std::move(callbacks), settings.keepAlive);
        *self = link;
        link->start();
        return link;
    }

    void connectTarget(const std::shared_ptr<wire::MuxLink> &link, const StreamKey &key, wire::Target target)
    {
        auto connector = std::make_shared<Connector>(io);
        connecting.emplace(key, connector); // the link refuses an id in use, so the key is free
        std::weak_ptr<wire::MuxLink> weakLink = link;
        auto finish = [this, key, connector, weakLink](const asio::error_code &error) {
            if (connector->cancelled)
                return;
            connector->cancel();
            connecting.erase(key);
            if (error) {
                asio::error_code ignored;
                connector->socket.close(ignored); // a connect still under way (at the time limit) ends here too
            }
            const auto link = weakLink.lock();
            if (!link || !link->isOpen())
                return;
            if (error)
                link->refuse(key.second, failureOf(error));
            else
                link->accept(key.second, std::move(connector->socket));
        };
        connector->timer.expires_after(settings.connectTimeLimit);
        connector->timer.async_wait([connector, finish](const asio::error_code &error) {
            if (!error)
                finish(asio::error::timed_out);
        });
        asio::error_code notAnAddress;
        const auto address = asio::ip::make_address(target.host, notAnAddress);
        if (!notAnAddress) {
            connectChecked(connector, {{address, target.port}}, std::move(finish));
            return;
        }
        connector->lookup = resolver.resolve(key.first, target.host, target.port, [this, connector, finish](Resolution resolution) mutable {
            if (connector->cancelled)
                return;
            if (resolution.error)
                finish(resolution.error);
            else
                connectChecked(connector, std::move(resolution.endpoints), std::move(finish));
        });
    }

    /** Connects to the first of `endpoints` that the policy allows and answers: exactly the addresses checked. */
    template <typename Finish>
    void connectChecked(const std::shared_ptr<Connector> &connector, std::vector<asio::ip::tcp::endpoint> endpoints, Finish finish)
    {
        std::erase_if(endpoints, [this](const asio::ip::tcp::endpoint &endpoint) { return !policy->allows(endpoint); });
        if (endpoints.empty()) {
            finish(asio::error::access_denied);
            return;
        }
        connectFrom(connector, std::make_shared<const std::vector<asio::ip::tcp::endpoint>>(std::move(endpoints)), 0, std::move(finish));
    }

    /** Tries `endpoints` from `next` on, one at a time, each on a descriptor outside the reserve. */
    template <typename Finish>
    void connectFrom(const std::shared_ptr<Connector> &connector, std::shared_ptr<const std::vector<asio::ip::tcp::endpoint>> endpoints, std::size_t next, Finish finish)
    {
        const asio::ip::tcp::endpoint &endpoint = (*endpoints)[next];
        asio::error_code error;
        connector->socket.close(error);
        connector->socket.open(endpoint.protocol(), error);
        if (!error && reserve.holds(connector->socket.native_handle()))
            error = asio::error::no_descriptors;
        if (error) {
            finish(error);
            return;
        }
        connector->socket.async_connect(endpoint, [this, connector, endpoints, next, finish](const asio::error_code &error) mutable {
            if (connector->cancelled)
                return;
            if (error && next + 1 < endpoints->size())
                connectFrom(connector, std::move(endpoints), next + 1, std::move(finish));
            else
                finish(error);
        });
    }

    void cancelConnect(const StreamKey &key)
    {
        const auto found = connecting.find(key);
        if (found == connecting.end())
            return;
        const auto connector = found->second;
        connecting.erase(found);
        connector->cancel();
        asio::error_code ignored;
        connector->socket.close(ignored);
    }

    void scheduleRecheck()
    {
        recheckTimer.expires_after(settings.subscriptionRecheck);
        recheckTimer.async_wait([this](const asio::error_code &error) {
            if (error || stopped)
                return;
            recheckSessions();
            scheduleRecheck();
        });
    }

    void recheckSessions()
    {
        const auto now = Clock::now();
        for (auto it = sessions.begin(); it != sessions.end();) {
            Session &session = it->second;
            session.forgetClosedLinks();
            if (!session.links.empty())
                session.lastSeen = now;
            if (session.links.empty() && now - session.lastSeen > settings.sessionGrace) {
                it = sessions.erase(it);
                continue;
            }
            askSubscription(session.deviceId, [this, token = it->first](bool active) {
                if (!active)
                    endSession(token);
            });
            ++it;
        }
    }

    /** The subscription is over: every link of the session is told and then closed. */
    void endSession(const std::string &token)
    {
        const auto found = sessions.find(token);
        if (found == sessions.end())
            return;
        for (const auto &weak : found->second.links) {
            if (const auto link = weak.lock()) {
                link->goAway(wire::Refusal::NoSubscription);
                auto timer = std::make_shared<asio::steady_timer>(io, goAwayGrace);
                timer->async_wait([timer, link](const asio::error_code &) { link->close("the session ended"); });
            }
        }
        sessions.erase(found);
    }

    void shutDown()
    {
        stopped = true;
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptRestTimer.cancel();
        recheckTimer.cancel();
        resolver.stop();
        for (auto &[token, session] : sessions) {
            for (const auto &weak : session.links) {
                if (const auto link = weak.lock())
                    link->close("the relay stopped");
            }
        }
        sessions.clear();
        while (!connecting.empty())
            cancelConnect(connecting.begin()->first);
    }
};

Relay::Relay(RelaySettings settings, SubscriptionCheck check) : m_impl(std::make_shared<Impl>(std::move(settings), std::move(check)))
{
    if (m_impl->settings.publicHost.empty())
        m_impl->settings.publicHost = m_impl->settings.listenAddress;
}

Relay::~Relay()
{
    stop();
}

std::string Relay::start()
{
    Impl &impl = *m_impl;
    try {
        impl.tls.emplace(wire::serverContext(impl.settings.certificateChainPem, impl.settings.privateKeyPem));
    } catch (const std::exception &error) {
        return std::string("The relay's certificate or key cannot be used: ") + error.what();
    }
    asio::error_code error;
    const auto address = asio::ip::make_address(impl.settings.listenAddress, error);
    if (error)
        return "The relay's listen address is not an IP address: " + impl.settings.listenAddress;
    const asio::ip::tcp::endpoint endpoint(address, impl.settings.listenPort);
    impl.acceptor.open(endpoint.protocol(), error);
    if (!error)
        impl.acceptor.set_option(asio::socket_base::reuse_address(true), error);
    if (!error)
        impl.acceptor.bind(endpoint, error);
    if (!error)
        impl.acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        return "The relay cannot listen on " + impl.settings.listenAddress + ":" + std::to_string(impl.settings.listenPort) + ": " + error.message();
    impl.port = impl.acceptor.local_endpoint().port();
    std::vector<asio::ip::tcp::endpoint> ownEndpoints{impl.acceptor.local_endpoint()};
    if (const auto publicAddress = asio::ip::make_address(impl.settings.publicHost, error); !error)
        ownEndpoints.emplace_back(publicAddress, impl.settings.publicPort ? impl.settings.publicPort : impl.port);
    for (const auto &address : TargetPolicy::machineAddresses())
        ownEndpoints.emplace_back(address, impl.port); // the relay's machine is off limits on every port
    impl.policy.emplace(impl.settings.allowPrivateTargets, std::move(ownEndpoints));
    impl.acceptNext();
    impl.scheduleRecheck();
    impl.thread = std::thread([&impl] { impl.io.run(); });
    return {};
}

std::uint16_t Relay::port() const
{
    return m_impl->port;
}

void Relay::stop()
{
    Impl &impl = *m_impl;
    if (!impl.thread.joinable())
        return;
    asio::post(impl.io, [&impl] {
        impl.shutDown();
        impl.io.stop();
    });
    impl.thread.join();
}

} // namespace relay
