#include "TunnelClient.h"

#include "FullDeviceSession.h"
#include "Handshake.h"
#include "LinkLog.h"
#include "PeerUser.h"
#include "ProxySession.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace {

/** Connections that may wait for a link being dialled. */
constexpr std::size_t maxWaiters = 256;
/** A link that keeps dropping is given up after this many redials within `redialWindow`. */
constexpr std::size_t maxRedials = 3;
constexpr auto redialWindow = std::chrono::minutes(1);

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
    std::unique_ptr<wire::TlsSocket> tls;
    asio::steady_timer timer;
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
        if (!error)
            acceptor->bind(endpoint, error);
        if (!error)
            acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error == asio::error::address_in_use)
            return "Port " + std::to_string(port) + " is already in use";
        if (error)
            return "Cannot open the local proxy on port " + std::to_string(port) + ": " + error.message();
    }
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

void TunnelClient::dial()
{
    auto attempt = std::make_shared<Dial>(m_io, m_tls);
    auto self = shared_from_this();
    const auto giveUp = [this, self, attempt](const std::string &error) {
        if (attempt->over)
            return;
        attempt->over = true;
        attempt->timer.cancel();
        asio::error_code ignored;
        attempt->tls->lowest_layer().close(ignored);
        if (m_stopped)
            return;
        wire::logDebug("No link to the relay: ", error);
        fail(m_connected ? "Lost the connection to server " + serverName() : error);
    };
    const std::string unreachable = "Cannot reach server " + serverName();
    wire::logDebug("Dialling the relay at ", serverName(), m_session.empty() ? " for a new session" : " to resume its session");

    attempt->timer.expires_after(m_settings.connectTimeLimit);
    attempt->timer.async_wait([giveUp, unreachable](const asio::error_code &error) {
        if (!error)
            giveUp(unreachable + ": no answer in time");
    });
    attempt->resolver.async_resolve(m_settings.remoteHost, std::to_string(m_settings.remotePort),
        [this, self, attempt, giveUp, unreachable](const asio::error_code &error, asio::ip::tcp::resolver::results_type endpoints) {
        if (attempt->over || m_stopped)
            return;
        if (error) {
            giveUp(unreachable + ": the name is unknown");
            return;
        }
        asio::async_connect(attempt->tls->lowest_layer(), endpoints, [this, self, attempt, giveUp, unreachable](const asio::error_code &error, const asio::ip::tcp::endpoint &) {
            if (attempt->over || m_stopped)
                return;
            if (error) {
                giveUp(unreachable);
                return;
            }
            asio::error_code ignored;
            attempt->tls->lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
            if (!wire::expectPeerName(*attempt->tls, m_settings.remoteHost)) {
                giveUp(unreachable + ": its name cannot be checked");
                return;
            }
            attempt->tls->async_handshake(asio::ssl::stream_base::client, [this, self, attempt, giveUp, unreachable](const asio::error_code &error) {
                if (attempt->over || m_stopped)
                    return;
                if (error) {
                    giveUp(isCertificateError(error) ? unreachable + ": its certificate is not trusted" : unreachable + ": the secure connection failed");
                    return;
                }
                wire::Hello hello = m_settings.credentials;
                hello.session = m_session;
                wire::writeFrame(*attempt->tls, wire::FrameType::Hello, wire::encode(hello), [this, self, attempt, giveUp, unreachable](const asio::error_code &error) {
                    if (attempt->over || m_stopped)
                        return;
                    if (error) {
                        giveUp(unreachable + ": the server closed the connection");
                        return;
                    }
                    wire::readFrame(*attempt->tls, [this, self, attempt, giveUp, unreachable](const asio::error_code &error, wire::FrameType type, std::vector<std::uint8_t> payload) {
                        if (attempt->over || m_stopped)
                            return;
                        const auto welcome = error || type != wire::FrameType::Welcome ? std::nullopt : wire::decodeWelcome(payload);
                        if (!welcome) {
                            giveUp(unreachable + ": the server closed the connection");
                            return;
                        }
                        if (welcome->refusal != wire::Refusal::None || welcome->session.empty()) {
                            m_connected = false; // a refusal is told as it is, even on a redial
                            giveUp(refusalText(welcome->refusal));
                            return;
                        }
                        attempt->over = true;
                        attempt->timer.cancel();
                        admitted(std::move(attempt->tls), welcome->session);
                    });
                });
            });
        });
    });
}

void TunnelClient::admitted(std::unique_ptr<wire::TlsSocket> tls, const std::string &session)
{
    wire::logDebug("The relay welcomed the device", m_session.empty() ? " into a new session" : " back into its session");
    m_session = session;
    std::weak_ptr<TunnelClient> weak = shared_from_this();
    wire::MuxLink::Callbacks callbacks;
    callbacks.onGoAway = [weak](wire::Refusal why) {
        if (const auto self = weak.lock())
            self->m_endedBecause = why == wire::Refusal::NoSubscription ? "Server refused this device: the subscription has ended" : refusalText(why);
    };
    callbacks.onClosed = [weak](const std::string &) {
        if (const auto self = weak.lock())
            self->linkLost();
    };
    m_link = std::make_shared<wire::MuxLink>(std::move(tls), std::move(callbacks), m_settings.keepAlive, m_traffic);
    m_link->start();
    if (!m_connected) {
        m_connected = true;
        m_report(TunnelState::Connected, {});
    }
    releaseWaiters(m_link);
}

void TunnelClient::linkLost()
{
    m_link.reset();
    if (m_stopped)
        return;
    if (!m_endedBecause.empty()) {
        fail(m_endedBecause);
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(m_redials, [now](auto at) { return now - at > redialWindow; });
    if (m_redials.size() >= maxRedials) {
        fail("Lost the connection to server " + serverName());
        return;
    }
    m_redials.push_back(now);
    wire::logDebug("The link dropped; redial ", m_redials.size(), " of ", maxRedials, " within a minute");
    dial();
}

void TunnelClient::fail(const std::string &error)
{
    shutDown();
    if (m_fullDevice)
        m_fullDevice->end(false); // a kill switch stays until the user stops the tunnel
    m_report(TunnelState::Disconnected, error);
}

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
    m_stopped = true;
    asio::error_code ignored;
    m_socksAcceptor.close(ignored);
    m_httpAcceptor.close(ignored);
    if (const auto link = std::move(m_link))
        link->close("the tunnel stopped");
    releaseWaiters(nullptr);
}

void TunnelClient::withLink(std::function<void(std::shared_ptr<wire::MuxLink>)> use)
{
    if (m_link && m_link->isOpen())
        use(m_link);
    else if (m_stopped || m_waiters.size() >= maxWaiters)
        use(nullptr);
    else
        m_waiters.push_back(std::move(use));
}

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
