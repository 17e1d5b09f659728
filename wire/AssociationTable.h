#pragma once

#include "Frame.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace wire {

/** What the owner of a datagram association hears from its link. */
struct DatagramHandlers
{
    /** A datagram from the far side: `peer` is its destination (relay side) or its source (client side). */
    std::function<void(const Target &peer, std::span<const std::uint8_t> bytes)> onDatagram;
    /** The far side, or the link's end, ended the association. */
    std::function<void(OpenFailure why)> onClosed;
    /**
     * Client side: the relay's policy refused `destination`. Set, the association asks a relay
     * that offers `Feature::DatagramRefusals` to say so.
     */
    std::function<void(const Target &destination)> onRefused;
};

/** Associations one link carries at once, those waiting for the relay's features included. */
constexpr std::size_t maxAssociations = 256;

/**
 * @brief The datagram associations of one link, by id (a space of their own, apart from the
 * streams'), with the client's wait for the relay's feature answer. Bookkeeping only: the link
 * sends the frames.
 */
class AssociationTable
{
public:
    bool contains(std::uint32_t id) const { return m_associations.contains(id); }
    bool full() const { return m_associations.size() >= maxAssociations; }
    std::size_t size() const { return m_associations.size(); }
    /** Client side: the next id, increasing (2^32 of them outlast any link). */
    std::uint32_t nextId() { return m_nextId++; }

    /** Relay side: `reportsRefusals` when the client asked for `AssociationOption::ReportRefusals`. */
    void add(std::uint32_t id, DatagramHandlers handlers = {}, bool reportsRefusals = false);
    /** Replaces the handlers of an association added without them; false for an id not held. */
    bool setHandlers(std::uint32_t id, DatagramHandlers handlers);
    /** The handlers of `id`, or none; valid until the table changes. */
    const DatagramHandlers *find(std::uint32_t id) const;
    bool reportsRefusals(std::uint32_t id) const;
    /** Forgets `id`; its handlers, if it was held. */
    std::optional<DatagramHandlers> remove(std::uint32_t id);

    /** Client side: whether the relay's feature answer arrived, and what it said. */
    bool featuresKnown() const { return m_peerFeatures.has_value(); }
    bool peerCarriesDatagrams() const { return peerOffers(Feature::Datagrams); }
    bool peerOffers(Feature feature) const;
    /** Runs `then` once the feature answer arrives (with whether datagrams are carried), or with false when the link ends first. */
    void whenFeaturesKnown(std::function<void(bool carried)> then);
    void setPeerFeatures(std::uint8_t features);

    /** The link ended: every association is forgotten, then every waiter hears false and every open association `OpenFailure::General`. */
    void closeAll();

private:
    struct Association
    {
        DatagramHandlers handlers;
        bool reportsRefusals = false;
    };

    std::unordered_map<std::uint32_t, Association> m_associations;
    std::uint32_t m_nextId = 1;
    std::optional<std::uint8_t> m_peerFeatures;
    std::vector<std::function<void(bool)>> m_awaitingFeatures;
};

} // namespace wire
