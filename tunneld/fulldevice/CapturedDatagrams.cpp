/*
 * Maps each captured application socket to a datagram association on the tunnel's link. The first
 * datagram of a socket creates the association and waits in it; openOn and opened then complete it
 * in either order, and the waiting datagrams go out once it is both open and has its id. Replies
 * come back through deliver, which finds the server to show the application as sender. What cannot
 * be carried goes to the notCarried callback.
 */
#include "CapturedDatagrams.h"

#include "CaptureAddresses.h"
#include "TunnelClient.h"

#include <tuple>

namespace {

constexpr std::uint16_t dnsPort = 53;

} // namespace

// The DNS flag is part of the order, so a socket that sends to ports 53 and 443 gets two
// associations. Servers are left out, so its datagrams to ports 443 and 8443 share one.
bool CapturedDatagrams::Key::operator<(const Key &other) const
{
    return std::tie(client.address.family, client.address.bytes, client.port, dns)
         < std::tie(other.client.address.family, other.client.address.bytes, other.client.port, other.dns);
}

CapturedDatagrams::CapturedDatagrams(std::weak_ptr<TunnelClient> tunnel, Reply reply, NotCarried notCarried, Refused refused)
    : m_tunnel(std::move(tunnel)), m_reply(std::move(reply)), m_notCarried(std::move(notCarried)), m_refused(std::move(refused))
{
}

void CapturedDatagrams::carry(const capture::Datagram &datagram)
{
    if (m_stopped)
        return;
    // Once the relay has said it lacks datagrams, a new one goes straight to the fallback instead
    // of waiting for another refusal.
    if (m_relayLacksDatagrams) {
        m_notCarried(datagram);
        return;
    }
    const Key key{datagram.client, datagram.server.port == dnsPort};
    // The payload is copied when it must wait, because the caller's bytes need not outlive this
    // call. With 16 already waiting, the 17th goes to notCarried.
    if (const auto known = m_associations.find(key); known != m_associations.end()) {
        Association &association = *known->second;
        if (association.open && association.idKnown)
            send(association, datagram.server, datagram.payload);
        else if (association.waiting.size() < maxWaiting)
            association.waiting.push_back({datagram.server, {datagram.payload.begin(), datagram.payload.end()}});
        else
            m_notCarried(datagram);
        return;
    }
    const auto tunnel = m_tunnel.lock();
    if (!tunnel || m_associations.size() >= maxSockets) {
        m_notCarried(datagram);
        return;
    }
    auto association = std::make_shared<Association>();
    association->key = key;
    association->waiting.push_back({datagram.server, {datagram.payload.begin(), datagram.payload.end()}});
    // Entered before the link is asked for, so that a second datagram of the socket queues here
    // rather than opening another association, and so that forget can find the entry if no link
    // comes.
    m_associations.emplace(key, association);
    tunnel->withLink([weak = weak_from_this(), association](std::shared_ptr<wire::MuxLink> link) {
        if (const auto self = weak.lock(); self && !self->m_stopped)
            self->openOn(association, link);
    });
}

void CapturedDatagrams::openOn(const std::shared_ptr<Association> &association, const std::shared_ptr<wire::MuxLink> &link)
{
    if (!link) {
        forget(association);
        return;
    }
    association->link = link;
    // The link keeps these handlers, so they hold weak references: a forgotten association can go
    // away, and replies that come for it afterwards are dropped.
    std::weak_ptr<CapturedDatagrams> weak = weak_from_this();
    std::weak_ptr<Association> weakAssociation = association;
    wire::DatagramHandlers handlers{
        [weak, weakAssociation](const wire::Target &source, std::span<const std::uint8_t> bytes) {
            const auto self = weak.lock();
            const auto association = weakAssociation.lock();
            if (self && association)
                self->deliver(*association, source, bytes);
        },
        [weak, weakAssociation](wire::OpenFailure) {
            const auto self = weak.lock();
            const auto association = weakAssociation.lock();
            if (self && association)
                self->forget(association);
        },
        [weak, weakAssociation](const wire::Target &destination) {
            const auto self = weak.lock();
            const auto association = weakAssociation.lock();
            if (!self || !association || self->m_stopped)
                return;
            if (const auto server = self->serverOf(*association, destination))
                self->m_refused({association->key.client, *server, {}});
        },
    };
    association->id = link->openAssociation(std::move(handlers), [weak, association](std::optional<wire::OpenFailure> failure) {
        if (const auto self = weak.lock(); self && !self->m_stopped)
            self->opened(association, failure);
    });
    // If the link reported success inside openAssociation, opened could not send for want of the
    // id, so the sending is done here. If it reported failure there, open is still false and
    // nothing is sent.
    association->idKnown = true;
    if (association->open)
        sendWaiting(*association);
}

void CapturedDatagrams::opened(const std::shared_ptr<Association> &association, std::optional<wire::OpenFailure> failure)
{
    if (failure) {
        // Sticky: one CommandNotSupported marks the relay for the life of this object, while other
        // failures end just this association.
        m_relayLacksDatagrams = m_relayLacksDatagrams || failure == wire::OpenFailure::CommandNotSupported;
        forget(association);
        return;
    }
    association->open = true;
    if (association->idKnown)
        sendWaiting(*association);
}

void CapturedDatagrams::sendWaiting(Association &association)
{
    // The list is emptied before the first send, so no datagram can go out twice.
    for (const Waiting &waiting : std::exchange(association.waiting, {}))
        send(association, waiting.server, waiting.payload);
}

void CapturedDatagrams::send(Association &association, const capture::Endpoint &server, std::span<const std::uint8_t> payload)
{
    wire::Target target = targetOf(server);
    // The server asked is remembered before the target is replaced by the resolver, since the
    // reply will name the resolver and the application expects its own server as the sender.
    if (association.key.dns) {
        association.dnsServer = server;
        target = {std::string(wire::resolverHost), dnsPort};
    }
    // A datagram the link cannot take now is lost, as on any network; the application sends again.
    if (const auto link = association.link.lock())
        link->sendDatagram(association.id, target, payload);
}

// Without a DNS flag, the peer must be an address literal of the client's family. An IPv6 client
// thus gets nothing from an IPv4 peer, and deliver drops that reply.
std::optional<capture::Endpoint> CapturedDatagrams::serverOf(const Association &association, const wire::Target &peer) const
{
    return association.key.dns ? std::optional(association.dnsServer) : endpointOf(peer, association.key.client.address.family);
}

void CapturedDatagrams::deliver(const Association &association, const wire::Target &source, std::span<const std::uint8_t> payload)
{
    if (const auto server = serverOf(association, source))
        m_reply(association.key.client, *server, payload);
}

void CapturedDatagrams::forget(const std::shared_ptr<Association> &association)
{
    // A late failure may concern an association that the same socket has since replaced. Comparing
    // the pointers keeps it from erasing the newer one.
    const auto known = m_associations.find(association->key);
    if (known == m_associations.end() || known->second != association)
        return;
    m_associations.erase(known);
    for (const Waiting &waiting : std::exchange(association->waiting, {}))
        m_notCarried({association->key.client, waiting.server, waiting.payload});
}

void CapturedDatagrams::stop()
{
    // Set before the associations are closed, so that callbacks from the link find the object
    // stopped. Datagrams still waiting are dropped, not handed to notCarried.
    m_stopped = true;
    for (const auto &[key, association] : std::exchange(m_associations, {})) {
        if (const auto link = association->link.lock(); link && association->idKnown)
            link->closeAssociation(association->id, wire::OpenFailure::General);
    }
}
