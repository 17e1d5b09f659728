#pragma once

#include "Outcome.h"

#include "ServerTable.h"
#include "SubscriptionGate.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace relay {
class Relay;
}
struct Profile;

/**
 * @brief The remote ends of the tunnel: one relay per server of the table, on the server's
 * loopback address, admitting a device only while the gate says its subscription is active.
 */
class RelayFleet
{
public:
    RelayFleet(const Profile &profile, QByteArray certificatePem, QByteArray keyPem, SubscriptionGate &gate);
    ~RelayFleet();

    /**
     * Starts a relay for every server; `port` replaces the table's ports (0: each takes a free
     * port); the relays resolve the names of `hosts` themselves. Fails with the first relay that
     * cannot start.
     */
    Outcome<void> start(const ServerTable &servers, std::optional<quint16> port, const QMap<QString, QHostAddress> &hosts = {});
    /** The table with the ports the relays really listen on: what the server list answers. */
    const ServerTable &served() const { return m_served; }

private:
    const Profile &m_profile;
    QByteArray m_certificatePem;
    QByteArray m_keyPem;
    SubscriptionGate &m_gate;
    std::vector<std::unique_ptr<relay::Relay>> m_relays;
    ServerTable m_served;
};
