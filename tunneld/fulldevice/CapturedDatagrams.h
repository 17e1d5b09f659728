#pragma once

#include "MuxLink.h"
#include "PacketWriter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TunnelClient;

/**
 * @brief Carries the UDP that full-device mode captures through the tunnel's datagram
 * associations: one per application socket (its address and port), as a NAT keeps one mapping
 * per socket, so that the replies of every server the socket talks to come back to it. DNS to
 * any server goes to the relay's resolver (`wire::resolverHost`, port 53) on an association of
 * its own, and its answers come back from the server the application asked.
 *
 * A datagram it cannot carry goes to `notCarried`: when the relay carries no datagrams (an
 * older one), past the caps, or while the tunnel has no link. When the relay says its policy
 * refused a destination, `refused` hears of it with the socket and that destination. The relay
 * ends an association that was idle for two minutes; a later datagram of that socket opens a new
 * one. Lives on the engine's Asio thread.
 */
class CapturedDatagrams : public std::enable_shared_from_this<CapturedDatagrams>
{
public:
    /** A reply for the application at `client`, from `server`. */
    using Reply = std::function<void(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> payload)>;
    using NotCarried = std::function<void(const capture::Datagram &datagram)>;
    /** The relay refused what `client` sent to `server` (no bytes: the relay does not say which datagram). */
    using Refused = NotCarried;

    CapturedDatagrams(std::weak_ptr<TunnelClient> tunnel, Reply reply, NotCarried notCarried, Refused refused);

    void carry(const capture::Datagram &datagram);
    /** Ends every association. */
    void stop();

    /** Application sockets served at once; a datagram of one more is not carried. */
    static constexpr std::size_t maxSockets = 1024;
    /** Datagrams of one socket that wait for its association to open; more are not carried. */
    static constexpr std::size_t maxWaiting = 16;

private:
    struct Key
    {
        capture::Endpoint client;
        bool dns = false;
        bool operator<(const Key &other) const;
    };
    struct Waiting
    {
        capture::Endpoint server;
        std::vector<std::uint8_t> payload;
    };
    struct Association
    {
        Key key;
        std::weak_ptr<wire::MuxLink> link;
        std::uint32_t id = 0;
        bool idKnown = false; ///< the link may say the association is open before it returned its id
        bool open = false;
        std::vector<Waiting> waiting;
        /** DNS: the server the application asked last, whom the answers come from. */
        capture::Endpoint dnsServer;
    };

    void openOn(const std::shared_ptr<Association> &association, const std::shared_ptr<wire::MuxLink> &link);
    void opened(const std::shared_ptr<Association> &association, std::optional<wire::OpenFailure> failure);
    void sendWaiting(Association &association);
    void send(Association &association, const capture::Endpoint &server, std::span<const std::uint8_t> payload);
    void deliver(const Association &association, const wire::Target &source, std::span<const std::uint8_t> payload);
    /** The server of `association` that `peer` names: the DNS server asked, or `peer` as an address of the client's family. */
    std::optional<capture::Endpoint> serverOf(const Association &association, const wire::Target &peer) const;
    /** Forgets `association`, if it is still the one of its socket, and hands what waits in it to `notCarried`. */
    void forget(const std::shared_ptr<Association> &association);

    std::weak_ptr<TunnelClient> m_tunnel;
    Reply m_reply;
    NotCarried m_notCarried;
    Refused m_refused;
    std::map<Key, std::shared_ptr<Association>> m_associations;
    /** The relay said it carries no datagrams: none is tried again. */
    bool m_relayLacksDatagrams = false;
    bool m_stopped = false;
};
