#pragma once

#include "api/Address.h"
#include "Outcome.h"
#include "TaskScope.h"
#include "tunnel/VpnStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class DeviceIdentifierManager;
class SelectedServerController;
class ServerController;
class SettingsStore;
class SubscriptionController;
class Translations;
class VpnBridge;
struct TunnelOptions;

/**
 * @brief Turns the wish to connect or disconnect into requests to the tunnel service: refreshes
 * the subscription, resolves the server (the automatic entry to the best one), signs the
 * configuration and starts the tunnel. `ConnectSwitch` is its one caller in the interface.
 *
 * Connects may overlap; each follows its own steps and the last to finish wins.
 */
class ConnectionController : public QObject
{
    Q_OBJECT

public:
    ConnectionController(SelectedServerController &selection, SubscriptionController &subscription,
                         ServerController &servers, VpnBridge &bridge, DeviceIdentifierManager &devices,
                         const Translations &translations, const SettingsStore &settings, QObject *parent = nullptr);

    /** Start-up step: watches the tunnel service's status events for a system proxy left unset. */
    void start();

    /** Stops a running tunnel first (then waits 300 ms), then connects. */
    QCoro::Task<Outcome<void>> reconnect(std::optional<Address> address = std::nullopt);
    /** Connects to the address, or to the selection when none is given. */
    QCoro::Task<Outcome<void>> startConnection(std::optional<Address> address = std::nullopt);
    /** Signs a configuration for a concrete server and hands it to the tunnel service. */
    QCoro::Task<Outcome<void>> startTunnel(Address address);
    /** Asks the tunnel service to stop, without waiting. */
    void stopTunnel();
    /**
     * The server of the last tunnel this run handed to the service, the automatic entry
     * resolved; the selection when this run has started none (a tunnel left running before).
     */
    Address tunnelServer() const;
    /** The code and sign of the last configuration this run handed to the service, so that a report can blank them. */
    QStringList configurationSecrets() const;

Q_SIGNALS:
    /**
     * Once per run: the tunnel is up but the desktop's applications were not pointed at it,
     * though the preference asks for it (no known desktop); the user needs to be told how.
     */
    void systemProxyNotSet();

private:
    QString translate(const char *key) const;
    /** The preferences every start carries, read anew for each. */
    TunnelOptions tunnelOptions() const;
    void checkSystemProxy(const StatusEvent &event);

    SelectedServerController &m_selection;
    SubscriptionController &m_subscription;
    ServerController &m_servers;
    VpnBridge &m_bridge;
    DeviceIdentifierManager &m_devices;
    const Translations &m_translations;
    const SettingsStore &m_settings;
    std::optional<Address> m_startedAddress;
    QStringList m_configurationSecrets;
    bool m_systemProxyHintShown = false;
    TaskScope m_tasks;
};
