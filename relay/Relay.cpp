#include "Relay.h"

#include "Handshake.h"
#include "tunnel/TunnelConfig.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <QString>

#include <algorithm>
#include <map>
#include <optional>
#include <thread>
#include <unordered_map>

namespace relay {
namespace {

constexpr std::size_t maxHandshakes = 256;
constexpr std::size_t maxSessions = 10000;
constexpr auto goAwayGrace = std::chrono::seconds(2);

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

/** A TLS connection between accept and the end of its first handshake. */
struct Arrival
{
    explicit Arrival(asio::ip::tcp::socket socket, asio::ssl::context &tls)
        : stream(std::make_unique<wire::TlsSocket>(std::move(socket), tls)), timer(stream->get_executor())
    {
    }
    std::unique_ptr<wire::TlsSocket> stream;
    asio::steady_timer timer;
    bool settled = false;
};

/** A target being resolved and connected for one stream. */
struct Connector
{
    explicit Connector(asio::io_context &io) : resolver(io), socket(io), timer(io) {}
    asio::ip::tcp::resolver resolver;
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
    };
    using StreamKey = std::pair<const wire::MuxLink *, std::uint32_t>;

    asio::io_context io; // first member: destroyed last, with every handler still queued
    RelaySettings settings;
    SubscriptionCheck check;
    std::optional<asio::ssl::context> tls;
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer recheckTimer{io};
    std::thread thread;
    std::uint16_t port = 0;
    bool stopped = false;
    std::size_t handshaking = 0;
    std::unordered_map<std::string, Session> sessions;
    std::map<StreamKey, std::shared_ptr<Connector>> connecting;

    Impl(RelaySettings s, SubscriptionCheck c) : settings(std::move(s)), check(std::move(c)) {}

    void acceptNext()
    {
        acceptor.async_accept([this](const asio::error_code &error, asio::ip::tcp::socket socket) {
            if (stopped)
                return;
            if (!error && handshaking < maxHandshakes) {
                asio::error_code ignored;
                socket.set_option(asio::ip::tcp::no_delay(true), ignored); // frames are small and latency counts
                handshake(std::make_shared<Arrival>(std::move(socket), *tls));
            }
            acceptNext();
        });
    }

    void handshake(const std::shared_ptr<Arrival> &arrival)
    {
        ++handshaking;
        arrival->timer.expires_after(settings.handshakeTimeLimit);
        arrival->timer.async_wait([this, arrival](const asio::error_code &error) {
            if (!error)
                settle(arrival, false);
        });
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
        --handshaking;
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
        if (token.empty()) {
            if (sessions.size() >= maxSessions) {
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

    std::shared_ptr<wire::MuxLink> startLink(std::unique_ptr<wire::TlsSocket> stream)
    {
        auto self = std::make_shared<std::weak_ptr<wire::MuxLink>>();
        wire::MuxLink::Callbacks callbacks;
        callbacks.onOpen = [this, self](std::uint32_t id, wire::Target target) {
            if (const auto link = self->lock())
                connectTarget(link, id, std::move(target));
        };
        callbacks.onOpenCancelled = [this, self](std::uint32_t id) { cancelConnect({self->lock().get(), id}); };
        callbacks.onClosed = [this, self](const std::string &) {
            const wire::MuxLink *closed = self->lock().get();
            for (auto it = connecting.lower_bound({closed, 0}); it != connecting.end() && it->first.first == closed;)
                cancelConnect((it++)->first);
        };
        auto link = std::make_shared<wire::MuxLink>(std::move(stream), std::move(callbacks), settings.keepAlive);
        *self = link;
        link->start();
        return link;
    }

    void connectTarget(const std::shared_ptr<wire::MuxLink> &link, std::uint32_t id, wire::Target target)
    {
        auto connector = std::make_shared<Connector>(io);
        const StreamKey key{link.get(), id};
        connecting[key] = connector;
        std::weak_ptr<wire::MuxLink> weakLink = link;
        const auto finish = [this, key, connector, weakLink](const asio::error_code &error) {
            if (connector->cancelled)
                return;
            connector->cancelled = true;
            connector->timer.cancel();
            connecting.erase(key);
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
            // An address needs no resolver (whose lookups take a trip through another thread).
            connector->socket.async_connect({address, target.port}, [finish](const asio::error_code &error) { finish(error); });
            return;
        }
        connector->resolver.async_resolve(target.host, std::to_string(target.port),
                                          [connector, finish](const asio::error_code &error, asio::ip::tcp::resolver::results_type endpoints) {
                                              if (connector->cancelled)
                                                  return;
                                              if (error) {
                                                  finish(error);
                                                  return;
                                              }
                                              asio::async_connect(connector->socket, endpoints,
                                                                  [finish](const asio::error_code &error, const asio::ip::tcp::endpoint &) { finish(error); });
                                          });
    }

    void cancelConnect(const StreamKey &key)
    {
        const auto found = connecting.find(key);
        if (found == connecting.end())
            return;
        const auto connector = found->second;
        connecting.erase(found);
        connector->cancelled = true;
        connector->timer.cancel();
        connector->resolver.cancel();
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
            std::erase_if(session.links, [](const std::weak_ptr<wire::MuxLink> &link) {
                const auto alive = link.lock();
                return !alive || !alive->isOpen();
            });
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
        recheckTimer.cancel();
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
