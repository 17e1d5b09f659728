#pragma once

#include "DescriptorReserve.h"
#include "HostResolver.h"
#include "MuxLink.h"
#include "Relay.h"
#include "TargetPolicy.h"

#include <asio.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace relay {

/**
 * @brief Carries the datagram associations clients open: one unconnected UDP socket each,
 * outside the descriptor reserve. Every destination is checked against the target policy
 * (names through the relay's resolver, each name's allowed addresses kept for the
 * association), and only datagrams from addresses the policy allows come back. A client that
 * asked hears of refused destinations, a few times a second at most. DNS to
 * `wire::resolverHost` goes to the relay's own DNS server, as streams do. An association
 * that carries nothing for `RelaySettings::datagramIdleLimit` ends.
 *
 * Runs on the relay's thread; like `TargetConnector` it must live as long as the io_context's
 * handlers.
 */
class DatagramForwarder
{
public:
    /** A link by its number (never reused), and an association of it. */
    using AssociationKey = std::pair<std::uint64_t, std::uint32_t>;

    DatagramForwarder(asio::io_context &io, const RelaySettings &settings, const DescriptorReserve &reserve, HostResolver &resolver,
                      const std::optional<TargetPolicy> &policy);

    /** Serves association `key` of `link` (from its `onOpenAssociation`), or closes it when no socket can be had. */
    void open(const std::shared_ptr<wire::MuxLink> &link, const AssociationKey &key);
    /** Closes every association's socket. */
    void stop();

private:
    struct Association;

    void forward(const std::shared_ptr<Association> &association, const wire::Target &destination, std::span<const std::uint8_t> bytes);
    void sendToFirstAllowed(Association &association, const std::vector<asio::ip::address> &addresses, const wire::Target &destination,
                            std::span<const std::uint8_t> bytes);
    /** Tells the client, when it asked and at most `refusalsPerSecond` times a second, that the policy refused `destination`. */
    void refuse(Association &association, const wire::Target &destination);
    /** Sends to an address the policy allowed, as it is: never looked up again. */
    void sendChecked(Association &association, const asio::ip::address &address, std::uint16_t port, std::span<const std::uint8_t> bytes);
    void lookUp(const std::shared_ptr<Association> &association, const wire::Target &destination);
    void receive(const std::shared_ptr<Association> &association);
    void watchIdle(const std::shared_ptr<Association> &association);
    /** Ends an association; the client hears `why` unless it ended it itself (none). */
    void end(const std::shared_ptr<Association> &association, std::optional<wire::OpenFailure> why);
    bool allowed(const asio::ip::address &address, std::uint16_t port) const;

    asio::io_context &m_io;
    const RelaySettings &m_settings;
    const DescriptorReserve &m_reserve;
    HostResolver &m_resolver;
    const std::optional<TargetPolicy> &m_policy;
    /** Where datagrams to `wire::resolverHost` port 53 go; none when the relay has no DNS server. */
    std::optional<asio::ip::udp::endpoint> m_dnsServer;
    std::map<AssociationKey, std::shared_ptr<Association>> m_associations;
};

} // namespace relay
