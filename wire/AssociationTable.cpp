#include "AssociationTable.h"

namespace wire {

void AssociationTable::add(std::uint32_t id, DatagramHandlers handlers)
{
    m_handlers.emplace(id, std::move(handlers));
}

bool AssociationTable::setHandlers(std::uint32_t id, DatagramHandlers handlers)
{
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return false;
    found->second = std::move(handlers);
    return true;
}

const DatagramHandlers *AssociationTable::find(std::uint32_t id) const
{
    const auto found = m_handlers.find(id);
    return found == m_handlers.end() ? nullptr : &found->second;
}

std::optional<DatagramHandlers> AssociationTable::remove(std::uint32_t id)
{
    const auto found = m_handlers.find(id);
    if (found == m_handlers.end())
        return std::nullopt;
    DatagramHandlers handlers = std::move(found->second);
    m_handlers.erase(found);
    return handlers;
}

bool AssociationTable::peerCarriesDatagrams() const
{
    return m_peerFeatures && (*m_peerFeatures & std::uint8_t(Feature::Datagrams)) != 0;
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
    const auto waiting = std::move(m_awaitingFeatures);
    m_awaitingFeatures.clear();
    for (const auto &then : waiting)
        then(peerCarriesDatagrams());
}

void AssociationTable::closeAll()
{
    auto handlers = std::move(m_handlers);
    m_handlers.clear();
    const auto waiting = std::move(m_awaitingFeatures);
    m_awaitingFeatures.clear();
    for (const auto &then : waiting)
        then(false);
    for (auto &[id, association] : handlers) {
        if (association.onClosed)
            association.onClosed(OpenFailure::General);
    }
}

} // namespace wire
