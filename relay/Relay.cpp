#include "Relay.h"

#include "Admission.h"
#include "DatagramForwarder.h"
#include "DescriptorReserve.h"
#include "Handshake.h"
#include "LinkLog.h"
#include "LogCategories.h"
#include "SessionTable.h"
#include "TargetConnector.h"
#include "TargetPolicy.h"

#include <atomic>
#include <optional>
#include <thread>

namespace relay {
namespace {

/** How long accepting rests when the process is out of descriptors, instead of failing in a busy loop. */
constexpr auto acceptRest = std::chrono::milliseconds(100);
/** Threads that look up target names, for all links together. */
constexpr std::size_t resolverThreads = 16;
/** Lookups one link may have running (for streams and datagrams together); its further ones wait. */
constexpr std::size_t lookupsPerLink = 4;

/** Failures of accept that mean the process or the system ran out of something, not that a peer failed. */
bool outOfResources(const asio::error_code &error)
{
    return error == asio::error::no_descriptors || error.value() == ENFILE || error == asio::error::no_buffer_space
        || error == asio::error::no_memory;
}

} // namespace

/**
 * The relay's parts on its one thread: the accept loop hands each connection to `admission`,
 * whose welcomed ones become links in `sessions`, whose streams `targets` connects.
 */
struct Relay::Impl : std::enable_shared_from_this<Relay::Impl>
{
    // First member: destroyed last, with every handler still queued. The parts below queue
    // handlers that capture their own `this`, so each must be declared after it.
    asio::io_context io;
    RelaySettings settings;
    SubscriptionCheck check;
    DescriptorReserve reserve = DescriptorReserve::ofThisProcess();
    std::optional<asio::ssl::context> tls;
    SessionTable sessions{io, settings, subscriptionAsker()};
    std::optional<TargetPolicy> policy; // set by start()
    HostResolver resolver{io.get_executor(), settings.lookup, resolverThreads, lookupsPerLink};
    TargetConnector targets{io, settings, reserve, resolver, policy};
    DatagramForwarder datagrams{io, settings, reserve, resolver, policy};
    PeerWarnings warnings;
    Admission admission{settings, sessions, warnings, subscriptionAsker(),
                        [this](const std::string &token, std::unique_ptr<wire::TlsSocket> stream) { sessions.addLink(token, startLink(std::move(stream))); }};
    asio::ip::tcp::acceptor acceptor{io};
    asio::steady_timer acceptRestTimer{io};
    std::thread thread;
    std::uint16_t port = 0;
    bool stopped = false;
    std::uint64_t linksStarted = 0;

    Impl(RelaySettings s, SubscriptionCheck c) : settings(std::move(s)), check(std::move(c)) {}

    void acceptNext()
    {
        acceptor.async_accept([this](const asio::error_code &error, asio::ip::tcp::socket socket) {
            if (stopped)
                return;
            if (outOfResources(error)) {
                warnings.warn(PeerWarnings::relayItself(), [&error] {
                    return QStringLiteral("Accepting rests for %1 ms and the session holding the most streams is shed: %2")
                        .arg(acceptRest.count())
                        .arg(QString::fromStdString(error.message()));
                });
                sessions.shedGreediest();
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
                if (reserve.holds(socket.native_handle())) {
                    qCDebug(lcRelay).noquote() << "Accepted" << QUtf8StringView(wire::endpointText(peer)) << "on the descriptor reserve";
                    sessions.shedGreediest(); // the newcomer is let in on the reserve; the next ones need room
                }
                asio::error_code ignored;
                socket.set_option(asio::ip::tcp::no_delay(true), ignored); // frames are small and latency counts
                admission.arrive(std::move(socket), peer.address(), *tls);
            }
            acceptNext();
        });
    }

    AskSubscription subscriptionAsker()
    {
        return [this](const std::string &deviceId, std::function<void(bool)> then) { askSubscription(deviceId, std::move(then)); };
    }

    /** Asks the host, which may answer once from any thread; `then` runs on the relay's thread. */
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

    std::shared_ptr<wire::MuxLink> startLink(std::unique_ptr<wire::TlsSocket> stream)
    {
        auto self = std::make_shared<std::weak_ptr<wire::MuxLink>>();
        const std::uint64_t linkNumber = ++linksStarted;
        wire::MuxLink::Callbacks callbacks;
        callbacks.onOpen = [this, self, linkNumber](std::uint32_t id, wire::Target target) {
            if (const auto link = self->lock())
                targets.connect(link, {linkNumber, id}, std::move(target));
        };
        if (settings.carryDatagrams) {
            callbacks.onOpenAssociation = [this, self, linkNumber](std::uint32_t id) {
                if (const auto link = self->lock())
                    datagrams.open(link, {linkNumber, id});
            };
        }
        callbacks.onOpenCancelled = [this, linkNumber](std::uint32_t id) { targets.cancel({linkNumber, id}); };
        callbacks.onClosed = [this, linkNumber](const std::string &) { targets.cancelLink(linkNumber); };
        auto link = std::make_shared<wire::MuxLink>(std::move(stream), std::move(callbacks), settings.keepAlive);
        *self = link;
        link->start();
        return link;
    }

    void shutDown()
    {
        stopped = true;
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptRestTimer.cancel();
        sessions.stop();
        resolver.stop();
        targets.stop();
        datagrams.stop();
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
    if (impl.settings.publicPort == 0)
        impl.settings.publicPort = impl.port;
    std::vector<asio::ip::tcp::endpoint> ownEndpoints{impl.acceptor.local_endpoint()};
    if (const auto publicAddress = asio::ip::make_address(impl.settings.publicHost, error); !error)
        ownEndpoints.emplace_back(publicAddress, impl.settings.publicPort);
    for (const auto &address : TargetPolicy::machineAddresses())
        ownEndpoints.emplace_back(address, impl.port); // the relay's machine is off limits on every port
    impl.policy.emplace(impl.settings.allowPrivateTargets, std::move(ownEndpoints));
    impl.acceptNext();
    impl.sessions.scheduleRecheck();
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
