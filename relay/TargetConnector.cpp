/*
 * Turns a client's request for a target into a connected socket handed to its link, or into a
 * refusal with a reason. Each request is an `Attempt` in `m_attempts`, shared by the handlers
 * working for it. `connect` starts the time limit, then takes one of three ways: the relay's own
 * DNS server, a literal address, or a lookup; the last two pass the policy before a socket is
 * opened. Every way ends in the one `finish` handler, which removes the attempt and answers the
 * link, while `cancel` removes it without an answer. The `cancelled` flag makes handlers that
 * arrive after either do nothing.
 */
#include "TargetConnector.h"

#include "LogCategories.h"
#include "OwnDnsServer.h"

namespace relay {
namespace {

// Maps the errors of the lookup, the policy and the socket to what the client is told. Whatever is
// not listed, such as `no_descriptors` when the reserve is reached, becomes `General`.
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

} // namespace

/** A target being resolved and connected for one stream. */
struct TargetConnector::Attempt
{
    explicit Attempt(asio::io_context &io) : socket(io), timer(io) {}
    /** Ends the attempt: neither its timer nor its lookup answers any more. */
    void cancel()
    {
        // The socket is left open here, since after a success `connect` still has to move it to
        // the link; the failing paths close it themselves.
        cancelled = true;
        timer.cancel();
        if (lookup)
            lookup->cancelled = true;
    }
    std::shared_ptr<HostResolver::Ticket> lookup;
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    bool cancelled = false;
    /** The policy allowed none of the target's addresses. */
    bool offLimits = false;
};

TargetConnector::TargetConnector(asio::io_context &io, const RelaySettings &settings, const DescriptorReserve &reserve, HostResolver &resolver,
                                 const std::optional<TargetPolicy> &policy)
    : m_io(io), m_settings(settings), m_reserve(reserve), m_resolver(resolver), m_dnsServer(ownDnsServer(settings)), m_policy(policy)
{
}

void TargetConnector::connect(const std::shared_ptr<wire::MuxLink> &link, const StreamKey &key, wire::Target target)
{
    auto attempt = std::make_shared<Attempt>(m_io);
    m_attempts.emplace(key, attempt); // the link refuses an id in use, so the key is free
    // Weak, so that a slow target does not keep a closed link alive.
    std::weak_ptr<wire::MuxLink> weakLink = link;
    auto finish = [this, key, attempt, weakLink](const asio::error_code &error) {
        // The time limit and the connect can both report; the first to arrive sets the flag below,
        // so the link gets one answer.
        if (attempt->cancelled)
            return;
        attempt->cancel();
        // The entry goes before the link is answered, so a `cancel` for this key from then on
        // finds nothing and cannot touch a socket already handed over.
        m_attempts.erase(key);
        if (error) {
            asio::error_code ignored;
            attempt->socket.close(ignored); // a connect still under way (at the time limit) ends here too
        }
        const auto link = weakLink.lock();
        if (!link || !link->isOpen())
            return;
        if (error) {
            const wire::OpenFailure why = failureOf(error);
            qCDebug(lcRelay).noquote().nospace()
                << "Link with " << QUtf8StringView(link->peer()) << ": stream " << key.second << " refused: " << QUtf8StringView(wire::describe(why)) << ": "
                << QUtf8StringView(attempt->offLimits ? std::string("the policy allows none of its target's addresses") : error.message());
            link->refuse(key.second, why);
        } else {
            qCDebug(lcRelay).noquote().nospace() << "Link with " << QUtf8StringView(link->peer()) << ": stream " << key.second << " opened";
            link->accept(key.second, std::move(attempt->socket));
        }
    };
    // One limit covers the lookup and all the addresses together: it is not started again for the
    // next address.
    attempt->timer.expires_after(m_settings.connectTimeLimit);
    attempt->timer.async_wait([attempt, finish](const asio::error_code &error) {
        // A cancelled timer also runs this handler, with an error; only a real expiry counts as a
        // timeout.
        if (!error)
            finish(asio::error::timed_out);
    });
    if (target.host == wire::resolverHost) {
        // The relay's own resolver is allowed where the policy would refuse it (it is usually on
        // loopback or the local network), but only for DNS.
        if (target.port != 53)
            finish(asio::error::access_denied);
        else if (!m_dnsServer)
            finish(asio::error::host_not_found);
        else
            connectFrom(attempt, std::make_shared<const std::vector<asio::ip::tcp::endpoint>>(1, asio::ip::tcp::endpoint(*m_dnsServer, m_settings.resolverPort)), 0,
                        std::move(finish));
        return;
    }
    asio::error_code notAnAddress;
    const auto address = asio::ip::make_address(target.host, notAnAddress);
    // A literal address needs no lookup, but it goes through the same policy check as a looked-up
    // one.
    if (!notAnAddress) {
        connectChecked(attempt, {{address, target.port}}, std::move(finish));
        return;
    }
    // The ticket is kept so that `Attempt::cancel` can mark the lookup as no longer wanted.
    attempt->lookup = m_resolver.resolve(key.first, target.host, target.port, [this, attempt, finish](Resolution resolution) mutable {
        if (attempt->cancelled)
            return;
        if (resolution.error)
            finish(resolution.error);
        else
            connectChecked(attempt, std::move(resolution.endpoints), std::move(finish));
    });
}

/** Connects to the first of `endpoints` that the policy allows and answers: exactly the addresses checked. */
template <typename Finish>
void TargetConnector::connectChecked(const std::shared_ptr<Attempt> &attempt, std::vector<asio::ip::tcp::endpoint> endpoints, Finish finish)
{
    std::erase_if(endpoints, [this](const asio::ip::tcp::endpoint &endpoint) { return !m_policy->allows(endpoint); });
    if (endpoints.empty()) {
        // Only changes the log's wording: a host firewall's refusal gives the client the same
        // `NotAllowed`.
        attempt->offLimits = true;
        finish(asio::error::access_denied);
        return;
    }
    connectFrom(attempt, std::make_shared<const std::vector<asio::ip::tcp::endpoint>>(std::move(endpoints)), 0, std::move(finish));
}

/** Tries `endpoints` from `next` on, one at a time, each on a descriptor outside the reserve. */
template <typename Finish>
void TargetConnector::connectFrom(const std::shared_ptr<Attempt> &attempt, std::shared_ptr<const std::vector<asio::ip::tcp::endpoint>> endpoints, std::size_t next, Finish finish)
{
    const asio::ip::tcp::endpoint &endpoint = (*endpoints)[next];
    asio::error_code error;
    // A retry needs a fresh socket, as the next address may be of the other IP family. The result
    // of closing is overwritten by `open`.
    attempt->socket.close(error);
    attempt->socket.open(endpoint.protocol(), error);
    // Opened by hand rather than by `async_connect`, so that the descriptor's number is known and
    // can be turned down before any connecting starts.
    if (!error && m_reserve.holds(attempt->socket.native_handle()))
        error = asio::error::no_descriptors;
    if (error) {
        finish(error);
        return;
    }
    // The handler shares ownership of the list, which keeps it alive from one address to the next.
    attempt->socket.async_connect(endpoint, [this, attempt, endpoints, next, finish](const asio::error_code &error) mutable {
        if (attempt->cancelled)
            return;
        // Only the last address's error reaches `finish`: with three addresses, failures at `next`
        // 0 and 1 move on and the one at 2 is reported.
        if (error && next + 1 < endpoints->size())
            connectFrom(attempt, std::move(endpoints), next + 1, std::move(finish));
        else
            finish(error);
    });
}

// Ends an attempt without answering the link. An unknown key, such as that of a stream already
// connected, is ignored.
void TargetConnector::cancel(const StreamKey &key)
{
    const auto found = m_attempts.find(key);
    if (found == m_attempts.end())
        return;
    const auto attempt = found->second;
    // `key` may refer to the key inside this very entry, as it does when `cancelLink` or `stop`
    // calls, so it must not be read after the erase.
    m_attempts.erase(found);
    attempt->cancel();
    asio::error_code ignored;
    attempt->socket.close(ignored);
}

void TargetConnector::cancelLink(std::uint64_t link)
{
    // Keys sort by link and then by stream, so a link's attempts lie together: among (3,5), (4,1),
    // (4,9) and (5,2), link 4 starts at (4,1) and ends before (5,2). The iterator moves on before
    // `cancel` erases the entry it stood on.
    for (auto it = m_attempts.lower_bound({link, 0}); it != m_attempts.end() && it->first.first == link;)
        cancel((it++)->first);
}

void TargetConnector::stop()
{
    // Starts from the beginning each time because `cancel` erases the entry; each round removes
    // one, so the loop ends.
    while (!m_attempts.empty())
        cancel(m_attempts.begin()->first);
}

} // namespace relay
