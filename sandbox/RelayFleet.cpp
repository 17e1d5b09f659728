/*
 * Runs one relay per table entry inside this process and keeps a second table with the ports they
 * really got. Each relay receives copies of the certificate, key and profile keys, and a callback
 * that passes its subscription questions to the gate. That callback holds this object's address,
 * so the fleet must stay in place while its relays run.
 */
#include "RelayFleet.h"

#include "Relay.h"
#include "LinkLogToQt.h"
#include "Profile.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

/** The system's resolver, but for the names the sandbox resolves itself. */
relay::NameLookup lookupWith(const QMap<QString, QHostAddress> &hosts)
{
    // The map is captured by value, so the lookup needs nothing of `hosts` once it is made.
    std::map<std::string, asio::ip::address> addresses;
    for (auto it = hosts.begin(); it != hosts.end(); ++it)
        addresses[it.key().toStdString()] = asio::ip::make_address(it.value().toString().toStdString());
    return [addresses](const std::string &host, std::uint16_t port) {
        // Only the asked name is lowered, so the keys must already be in lower case: "Shop.Test"
        // finds an entry "shop.test".
        std::string name(host.size(), '\0');
        std::transform(host.begin(), host.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const auto found = addresses.find(name);
        if (found == addresses.end())
            return relay::systemLookup(host, port);
        return relay::Resolution{{}, {asio::ip::tcp::endpoint(found->second, port)}};
    };
}

} // namespace

RelayFleet::RelayFleet(const Profile &profile, QByteArray certificatePem, QByteArray keyPem, SubscriptionGate &gate)
    : m_profile(profile), m_certificatePem(std::move(certificatePem)), m_keyPem(std::move(keyPem)), m_gate(gate)
{
    logLinksToQt(); // the relays run in this process
}

// Defined here because the header only declares Relay, and destroying the unique_ptrs needs the
// whole type.
RelayFleet::~RelayFleet() = default;

Outcome<void> RelayFleet::start(const ServerTable &servers, std::optional<quint16> port, const QMap<QString, QHostAddress> &hosts)
{
    QList<SandboxServer> served;
    for (SandboxServer server : servers.servers()) {
        relay::RelaySettings settings;
        settings.listenAddress = server.ip.toStdString();
        // A given 0 counts as a value and is passed on; the table's port is used only when `port`
        // is empty.
        settings.listenPort = port.value_or(server.port);
        settings.certificateChainPem = m_certificatePem.toStdString();
        settings.privateKeyPem = m_keyPem.toStdString();
        settings.codeKey = m_profile.codeKey.toStdString();
        settings.signKey = m_profile.signKey.toStdString();
        settings.allowPrivateTargets = true; // the sandbox's users reach servers on loopback
        if (!hosts.isEmpty())
            settings.lookup = lookupWith(hosts);
        auto relay = std::make_unique<relay::Relay>(settings, [this](const std::string &deviceId, relay::SubscriptionAnswer answer) {
            m_gate.ask(deviceId, std::move(answer));
        });
        if (const std::string error = relay->start(); !error.empty())
            return Outcome<void>::failure(QString::fromStdString(error));
        // Asked after the start, because a relay told to listen on port 0 has no real port before
        // that.
        server.port = relay->port();
        served.append(server);
        m_relays.push_back(std::move(relay));
    }
    m_served = ServerTable(served);
    return Outcome<void>();
}
