/*
 * Keeps one link's datagram associations and the callbacks waiting for the relay's feature answer.
 * Waiters are queued until the answer arrives or the link ends, whichever comes first, and are
 * then run once. Callbacks run only after the state they might touch has been updated, so they may
 * call back into the table.
 */
#include "AssociationTable.h"

namespace wire {

void AssociationTable::add(std::uint32_t id, DatagramHandlers handlers, bool reportsRefusals)
{
    // An id already held keeps its old entry; `emplace` does not replace it.
    m_associations.emplace(id, Association{std::move(handlers), reportsRefusals});
}

bool AssociationTable::setHandlers(std::uint32_t id, DatagramHandlers handlers)
{
    const auto found = m_associations.find(id);
    if (found == m_associations.end())
        return false;
    found->second.handlers = std::move(handlers);
    return true;
}

const DatagramHandlers *AssociationTable::find(std::uint32_t id) const
{
    const auto found = m_associations.find(id);
    return found == m_associations.end() ? nullptr : &found->second.handlers;
}

bool AssociationTable::reportsRefusals(std::uint32_t id) const
{
    const auto found = m_associations.find(id);
    return found != m_associations.end() && found->second.reportsRefusals;
}

std::optional<DatagramHandlers> AssociationTable::remove(std::uint32_t id)
{
    const auto found = m_associations.find(id);
    if (found == m_associations.end())
        return std::nullopt;
    DatagramHandlers handlers = std::move(found->second.handlers);
    m_associations.erase(found);
    return handlers;
}

// Until the answer arrives this is false for each feature. An answer of 1 offers datagrams without
// refusal reports, 3 offers both.
bool AssociationTable::peerOffers(Feature feature) const
{
    return m_peerFeatures && (*m_peerFeatures & std::uint8_t(feature)) != 0;
}

void AssociationTable::whenFeaturesKnown(std::function<void(bool carried)> then)
{
    if (m_peerFeatures)
        then(peerCarriesDatagrams());
    else
        m_awaitingFeatures.push_back(std::move(then));
}

void AssociationTable::setPeerFeatures(std::uint8_t features)
{
    if (m_peerFeatures)
        return; // answered once per link
    m_peerFeatures = features;
    // The queue is emptied first, as a waiter may call `whenFeaturesKnown` again and must not
    // alter the vector being walked.
    const auto waiting = std::move(m_awaitingFeatures);
    m_awaitingFeatures.clear();
    for (const auto &then : waiting)
        then(peerCarriesDatagrams());
}

void AssociationTable::closeAll()
{
    // Both containers are taken over before the first callback, so one that adds or removes an
    // association cannot upset these loops.
    auto associations = std::move(m_associations);
    m_associations.clear();
    const auto waiting = std::move(m_awaitingFeatures);
    m_awaitingFeatures.clear();
    for (const auto &then : waiting)
        then(false);
    for (auto &[id, association] : associations) {
        if (association.handlers.onClosed)
            association.handlers.onClosed(OpenFailure::General);
    }
}

} // namespace wire
