#include "RelayFleet.h"

#include "Relay.h"
#include "core/Profile.h"

RelayFleet::RelayFleet(const Profile &profile, QByteArray certificatePem, QByteArray keyPem, SubscriptionGate &gate)
    : m_profile(profile), m_certificatePem(std::move(certificatePem)), m_keyPem(std::move(keyPem)), m_gate(gate)
{
}

RelayFleet::~RelayFleet() = default;

QString RelayFleet::start(const ServerTable &servers, std::optional<quint16> port)
{
    QList<SandboxServer> served;
    for (SandboxServer server : servers.servers()) {
        relay::RelaySettings settings;
        settings.listenAddress = server.ip.toStdString();
        settings.listenPort = port.value_or(server.port);
        settings.certificateChainPem = m_certificatePem.toStdString();
        settings.privateKeyPem = m_keyPem.toStdString();
        settings.codeKey = m_profile.codeKey.toStdString();
        settings.signKey = m_profile.signKey.toStdString();
        settings.allowPrivateTargets = true; // the sandbox's users reach servers on loopback
        auto relay = std::make_unique<relay::Relay>(settings, [this](const std::string &deviceId, relay::SubscriptionAnswer answer) {
            m_gate.ask(deviceId, std::move(answer));
        });
        if (const std::string error = relay->start(); !error.empty())
            return QString::fromStdString(error);
        server.port = relay->port();
        served.append(server);
        m_relays.push_back(std::move(relay));
    }
    m_served = ServerTable(served);
    return {};
}
