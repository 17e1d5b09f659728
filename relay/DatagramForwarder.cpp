/*
 * Relays UDP for clients: each association has its own socket, and datagrams travel from the link
 * through forward() to that socket, while receive() sends answers back. The policy is asked in
 * both directions; only the relay's own DNS server bypasses it. Names are looked up asynchronously
 * while their datagrams wait in the association. The map, the pending receive and the idle timer
 * keep an association alive, and end() releases all three. The code takes no locks, so its
 * handlers must run on a single thread.
 */
#include "DatagramForwarder.h"

#include "LogCategories.h"
#include "OwnDnsServer.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace relay {
namespace {

using Clock = std::chrono::steady_clock;

/** Names one association keeps the allowed addresses of; one more starts the list afresh. */
constexpr std::size_t namesPerAssociation = 16;
/** Datagrams an association holds while their names are looked up; more are dropped. */
constexpr std::size_t waitingPerAssociation = 8;
constexpr std::uint16_t dnsPort = 53;
/** Refusal notices one association gets a second: a flood of refused datagrams gets a few, not one each. */
constexpr unsigned refusalsPerSecond = 5;

/** An IPv4 address as itself, not in the IPv4-mapped form a dual-stack socket reports. */
asio::ip::address unmapped(const asio::ip::address &address)
{
    // Lets the policy, the DNS server comparison and the client see a plain IPv4 source even
    // though it came through an IPv6 socket.
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

} // namespace

/** One client association: its socket, what waits for a name, when it last carried a datagram. */
struct DatagramForwarder::Association
{
    explicit Association(asio::io_context &io) : socket(io), idleTimer(io) {}

    struct Waiting
    {
        wire::Target destination;
        std::vector<std::uint8_t> bytes;
    };

    std::weak_ptr<wire::MuxLink> link;
    AssociationKey key;
    asio::ip::udp::socket socket;
    asio::steady_timer idleTimer;
    Clock::time_point lastActive = Clock::now();
    Clock::time_point refusalsSince;
    unsigned refusalsSent = 0;
    // 65536 bytes hold the largest UDP datagram, so an oversized answer arrives whole and is then
    // measured against wire::maxDatagram, not silently cut to fit.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(64 * 1024);
    asio::ip::udp::endpoint from;
    /** The addresses of each name looked up (empty: none found). */
    std::map<std::string, std::vector<asio::ip::address>> names;
    std::map<std::string, std::shared_ptr<HostResolver::Ticket>> lookups;
    // One queue for the names together: 8 datagrams in all, not 8 a name.
    std::vector<Waiting> waiting;
    /** An IPv6 socket that reaches IPv4 addresses in their mapped form. */
    bool dualStack = false;
    bool ended = false;
};

DatagramForwarder::DatagramForwarder(asio::io_context &io, const RelaySettings &settings, const DescriptorReserve &reserve, HostResolver &resolver,
                                     const std::optional<TargetPolicy> &policy)
    : m_io(io), m_settings(settings), m_reserve(reserve), m_resolver(resolver), m_policy(policy)
{
    if (const auto address = ownDnsServer(settings))
        m_dnsServer = asio::ip::udp::endpoint(*address, settings.resolverPort);
}

void DatagramForwarder::open(const std::shared_ptr<wire::MuxLink> &link, const AssociationKey &key)
{
    auto association = std::make_shared<Association>(m_io);
    association->link = link;
    association->key = key;
    // One dual-stack socket reaches both families; a host without IPv6 gets an IPv4 one.
    asio::error_code error;
    association->socket.open(asio::ip::udp::v6(), error);
    if (!error)
        association->socket.set_option(asio::ip::v6_only(false), error);
    // Recorded before the fallback reuses `error`: failing to open IPv6 and failing to switch
    // v6_only off both lead to the IPv4 socket.
    association->dualStack = !error;
    if (error) {
        association->socket.close(error);
        association->socket.open(asio::ip::udp::v4(), error);
    }
    if (!error && m_reserve.holds(association->socket.native_handle()))
        error = asio::error::no_descriptors;
    // sendChecked sends synchronously, so a blocking socket could stall the thread on a full
    // buffer.
    if (!error)
        association->socket.non_blocking(true, error);
    if (error) {
        qCDebug(lcRelay).noquote().nospace() << "Link with " << QUtf8StringView(link->peer()) << ": association " << key.second
                                             << " refused: " << QUtf8StringView(error.message());
        asio::error_code ignored;
        association->socket.close(ignored);
        link->closeAssociation(key.second, wire::OpenFailure::General);
        return;
    }
    // The link is given these handlers; a strong pointer in them would tie the association's life
    // to theirs. When the link reports the close itself, end() gets no reason and so sends nothing
    // back.
    std::weak_ptr<Association> weak = association;
    link->acceptAssociation(key.second, wire::DatagramHandlers{
                                            [this, weak](const wire::Target &destination, std::span<const std::uint8_t> bytes) {
                                                if (const auto association = weak.lock())
                                                    forward(association, destination, bytes);
                                            },
                                            [this, weak](wire::OpenFailure) {
                                                if (const auto association = weak.lock())
                                                    end(association, std::nullopt);
                                            },
                                            {}, // refusals go the other way
                                        });
    m_associations.emplace(key, association);
    qCDebug(lcRelay).noquote().nospace() << "Link with " << QUtf8StringView(link->peer()) << ": association " << key.second << " opened";
    receive(association);
    watchIdle(association);
}

// The policy judges a TCP endpoint; here that type only carries address and port, so UDP follows
// the same rules as streams. The policy must be set before datagrams come.
bool DatagramForwarder::allowed(const asio::ip::address &address, std::uint16_t port) const
{
    return m_policy->allows(asio::ip::tcp::endpoint(address, port));
}

void DatagramForwarder::forward(const std::shared_ptr<Association> &association, const wire::Target &destination, std::span<const std::uint8_t> bytes)
{
    // Refused and dropped datagrams count as activity too.
    association->lastActive = Clock::now();
    if (destination.host == wire::resolverHost) {
        // The relay's own DNS server, where the policy would refuse it (as for streams), and only for DNS.
        if (destination.port == dnsPort && m_dnsServer)
            sendChecked(*association, m_dnsServer->address(), m_dnsServer->port(), bytes);
        return;
    }
    asio::error_code notAnAddress;
    const auto address = asio::ip::make_address(destination.host, notAnAddress);
    if (!notAnAddress) {
        if (allowed(address, destination.port))
            sendChecked(*association, address, destination.port, bytes);
        else
            refuse(*association, destination);
        return;
    }
    // An empty list is known too: later datagrams to a name without addresses are dropped with no
    // new lookup.
    if (const auto known = association->names.find(destination.host); known != association->names.end()) {
        sendToFirstAllowed(*association, known->second, destination, bytes);
        return;
    }
    // A ninth waiting datagram is dropped without a notice and, if its name is new, starts no
    // lookup.
    if (association->waiting.size() >= waitingPerAssociation)
        return;
    // The bytes are copied because the span only borrows them. Queued before the lookup starts,
    // the datagram is there when the answer comes; further ones to the same name join the running
    // lookup.
    association->waiting.push_back({destination, {bytes.begin(), bytes.end()}});
    if (!association->lookups.contains(destination.host))
        lookUp(association, destination);
}

void DatagramForwarder::lookUp(const std::shared_ptr<Association> &association, const wire::Target &destination)
{
    std::weak_ptr<Association> weak = association;
    const std::string host = destination.host;
    // Only the addresses of the answer are kept, so one lookup serves other ports too; the port
    // asked for is that of the datagram which started it.
    association->lookups[host] = m_resolver.resolve(association->key.first, host, destination.port, [this, weak, host](Resolution resolution) {
        const auto association = weak.lock();
        if (!association || association->ended)
            return;
        association->lookups.erase(host);
        // With 16 names kept, a 17th empties the map and stays as its only entry. This must come
        // before the reference below is taken, as clearing would leave it dangling.
        if (association->names.size() >= namesPerAssociation)
            association->names.clear();
        std::vector<asio::ip::address> &addresses = association->names[host];
        for (const auto &endpoint : resolution.endpoints)
            addresses.push_back(endpoint.address());
        // Taken out whole, then sorted: with a, b, a waiting and an answer for a, the first and
        // third go out in order and b waits on. clear() gives the moved-from vector a known state.
        auto waiting = std::move(association->waiting);
        association->waiting.clear();
        for (auto &datagram : waiting) {
            if (datagram.destination.host != host)
                association->waiting.push_back(std::move(datagram));
            else
                sendToFirstAllowed(*association, addresses, datagram.destination, datagram.bytes);
        }
    });
}

// Takes the first allowed address in the resolver's order: if the first of two is refused and the
// second allowed, the second gets the datagram. A refusal is told only when no address passes.
void DatagramForwarder::sendToFirstAllowed(Association &association, const std::vector<asio::ip::address> &addresses, const wire::Target &destination,
                                           std::span<const std::uint8_t> bytes)
{
    // The policy may depend on the port too (the relay's own endpoints), so each datagram is checked.
    const std::uint16_t port = destination.port;
    const auto to = std::find_if(addresses.begin(), addresses.end(), [this, port](const asio::ip::address &address) { return allowed(address, port); });
    if (to != addresses.end())
        sendChecked(association, *to, port, bytes);
    else if (!addresses.empty()) // a name with no address is not the policy's doing
        refuse(association, destination);
}

void DatagramForwarder::refuse(Association &association, const wire::Target &destination)
{
    const auto now = Clock::now();
    // A new window opens with the first refusal at least one second after the old one began. After
    // 5 notices within 0.2 seconds, the rest stay silent until that second is over.
    if (now - association.refusalsSince >= std::chrono::seconds(1)) {
        association.refusalsSince = now;
        association.refusalsSent = 0;
    }
    if (association.refusalsSent >= refusalsPerSecond)
        return;
    if (const auto link = association.link.lock(); link && link->refuseDatagram(association.key.second, destination))
        ++association.refusalsSent;
}

// The caller must have settled that the address may be reached: nothing is checked here. An IPv6
// address on an IPv4 socket fails to send and is dropped.
void DatagramForwarder::sendChecked(Association &association, const asio::ip::address &address, std::uint16_t port, std::span<const std::uint8_t> bytes)
{
    asio::ip::address to = address;
    if (address.is_v4() && association.dualStack)
        to = asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4());
    asio::error_code dropped; // a full socket buffer drops the datagram, as the network would
    association.socket.send_to(asio::buffer(bytes.data(), bytes.size()), asio::ip::udp::endpoint(to, port), 0, dropped);
}

void DatagramForwarder::receive(const std::shared_ptr<Association> &association)
{
    association->socket.async_receive_from(asio::buffer(association->buffer), association->from,
                                           [this, association](const asio::error_code &error, std::size_t received) {
                                               // Other errors fall through: nothing is sent on, and
                                               // the next receive starts, so a single failure does
                                               // not end the association.
                                               if (association->ended || error == asio::error::operation_aborted)
                                                   return;
                                               const auto link = association->link.lock();
                                               if (!link || !link->isOpen()) {
                                                   end(association, std::nullopt);
                                                   return;
                                               }
                                               const auto source = unmapped(association->from.address());
                                               // Only what the policy allows as a destination may answer, and the relay's DNS server.
                                               const bool fromDnsServer = m_dnsServer && asio::ip::udp::endpoint(source, association->from.port()) == *m_dnsServer;
                                               if (!error && received <= wire::maxDatagram && (fromDnsServer || allowed(source, association->from.port()))) {
                                                   association->lastActive = Clock::now();
                                                   link->sendDatagram(association->key.second, wire::Target{source.to_string(), association->from.port()},
                                                                      {association->buffer.data(), received});
                                               }
                                               // Started only now, because one buffer and one
                                               // source endpoint serve all receives.
                                               receive(association);
                                           });
}

void DatagramForwarder::watchIdle(const std::shared_ptr<Association> &association)
{
    // The timer is not moved for each datagram; it checks on waking. With a limit of 60 seconds
    // and the last datagram at 45, it wakes at 60, finds 15 idle and sleeps until 105.
    const auto idleUntil = association->lastActive + m_settings.datagramIdleLimit;
    association->idleTimer.expires_at(idleUntil);
    association->idleTimer.async_wait([this, association](const asio::error_code &error) {
        if (error || association->ended)
            return;
        if (Clock::now() - association->lastActive >= m_settings.datagramIdleLimit)
            end(association, wire::OpenFailure::TimedOut);
        else
            watchIdle(association);
    });
}

// `why` is given when the client must be told; without it the link is gone, has closed the
// association itself, or the forwarder is stopping.
void DatagramForwarder::end(const std::shared_ptr<Association> &association, std::optional<wire::OpenFailure> why)
{
    if (association->ended)
        return;
    association->ended = true;
    asio::error_code ignored;
    association->socket.close(ignored);
    association->idleTimer.cancel();
    for (auto &[host, ticket] : association->lookups)
        ticket->cancelled = true;
    m_associations.erase(association->key);
    if (const auto link = association->link.lock(); link && why) {
        qCDebug(lcRelay).noquote().nospace() << "Link with " << QUtf8StringView(link->peer()) << ": association " << association->key.second
                                             << " ended: " << QUtf8StringView(wire::describe(*why));
        link->closeAssociation(association->key.second, *why);
    }
}

void DatagramForwarder::stop()
{
    // end() erases the entry from the map, so the loop starts again from the front each time.
    while (!m_associations.empty()) {
        const auto association = m_associations.begin()->second; // outlives its entry in the map
        end(association, std::nullopt);
    }
}

} // namespace relay
