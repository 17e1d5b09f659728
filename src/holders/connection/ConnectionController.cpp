/*
 * Runs a connect as a chain of awaited steps, each of which ends it with a failure text of its
 * own. reconnect clears away a running tunnel and goes on to startConnection, which refreshes the
 * subscription and settles the server, then hands a concrete address to startTunnel for signing
 * and starting. The address and secrets of the latest start are remembered for later questions.
 * Apart from that chain, status events are watched for a proxy setting that did not take effect.
 */
#include "ConnectionController.h"

#include "account/SubscriptionController.h"
#include "TunnelConfig.h"
#include "device/DeviceIdentifierManager.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "tunnel/VpnBridge.h"

using namespace std::chrono_literals;

namespace {
// Lets the tunnel service release its ports before the next start.
constexpr auto pauseAfterStop = 300ms;
const QString unexpected = QStringLiteral("exception: ");

/** A failure that does not come from a step's own rule: "exception: " and its text. */
Outcome<void> exception(const QString &text)
{
    return Outcome<void>::failure(unexpected + text);
}
} // namespace

ConnectionController::ConnectionController(SelectedServerController &selection, SubscriptionController &subscription,
                                           ServerController &servers, VpnBridge &bridge, DeviceIdentifierManager &devices,
                                           const Translations &translations, const SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_selection(selection),
      m_subscription(subscription),
      m_servers(servers),
      m_bridge(bridge),
      m_devices(devices),
      m_translations(translations),
      m_settings(settings)
{
}

void ConnectionController::start()
{
    // Status events that come before this call are not checked for the proxy hint.
    connect(&m_bridge, &VpnBridge::statusEvent, this, &ConnectionController::checkSystemProxy);
}

QString ConnectionController::translate(const char *key) const
{
    return m_translations.translate(QString::fromLatin1(key));
}

QCoro::Task<Outcome<void>> ConnectionController::reconnect(std::optional<Address> address)
{
    const auto status = co_await m_bridge.getStatus();
    if (!status.ok())
        co_return exception(status.error());
    // A tunnel that is still connecting is stopped too, not just one that is up.
    if (status->status != VpnStatus::Disconnected) {
        const auto stopped = co_await m_bridge.stop();
        if (!stopped.ok())
            co_return exception(stopped.error());
        co_await m_tasks.sleep(pauseAfterStop);
    }
    auto starting = startConnection(std::move(address));
    co_return co_await starting;
}

QCoro::Task<Outcome<void>> ConnectionController::startConnection(std::optional<Address> address)
{
    const auto refreshed = co_await m_subscription.refreshSubscription();
    // Without a refreshed subscription no server is chosen or contacted; the user gets the
    // translated network message in place of the original error.
    if (!refreshed.ok())
        co_return Outcome<void>::failure(translate("device_info_network_error"));

    // The address asked for may itself be the automatic entry, so it is resolved below just as the
    // selection is.
    Address target = address.value_or(m_selection.selected());
    if (target.isAutomatic()) {
        auto choosing = m_servers.automaticChoice();
        const auto best = co_await choosing;
        if (!best.ok())
            co_return Outcome<void>::failure(best.error());
        target = best.value();
    }
    // Takes the resolved target, while address keeps what was asked for and decides the selection
    // afterwards.
    auto starting = startTunnel(target);
    const auto started = co_await starting;
    // A server asked for becomes the selection; the automatic entry stays the automatic entry.
    if (started.ok() && address)
        m_selection.selectServer(*address);
    co_return started;
}

QCoro::Task<Outcome<void>> ConnectionController::startTunnel(Address address)
{
    const auto identifier = co_await m_devices.deviceIdentifier();
    if (!identifier.ok())
        co_return exception(identifier.error());
    const TunnelConfig config = TunnelConfig::signedFor(address.ip, address.port, identifier.value());
    // Known before the service answers: its status events may come ahead of the answer.
    m_startedAddress = address;
    // Like m_startedAddress, these stay in place when the start fails, so a report on that failure
    // can blank them as well.
    m_configurationSecrets = {config.code, config.sign};
    const StartResult started = co_await m_bridge.start(config.toText(), tunnelOptions());
    if (started.started)
        co_return Outcome<void>();
    // A refusal by the service is passed on in its own words; any other failed start gets a
    // prefix.
    if (started.refusedByService)
        co_return Outcome<void>::failure(started.error);
    co_return Outcome<void>::failure(QStringLiteral("conned failed: ") + started.error);
}

TunnelOptions ConnectionController::tunnelOptions() const
{
    // An unreadable preference counts as its default, as when it was never set.
    const TunnelOptions defaults;
    // Only a missing value falls back to the default: a stored false stays false. A preference
    // changed while the tunnel is up takes effect at the next start.
    return {m_settings.systemProxyEnabled().value_or(defaults.systemProxy), m_settings.fullDeviceEnabled().value_or(defaults.fullDevice),
            m_settings.killSwitchEnabled().value_or(defaults.killSwitch)};
}

Address ConnectionController::tunnelServer() const
{
    // ConnectSwitch asks for this when the Connected event arrives, which may be before
    // startTunnel has its answer.
    return m_startedAddress.value_or(m_selection.selected());
}

QStringList ConnectionController::configurationSecrets() const
{
    return m_configurationSecrets;
}

void ConnectionController::stopTunnel()
{
    // The answer is not awaited, so a stop that fails is not reported from here; the status events
    // show what became of the tunnel.
    m_bridge.stop();
}

// The hint needs an explicit false from the service: an empty systemProxy also differs from false
// and returns early, since nothing is known then. An unreadable preference counts as wanting the
// proxy.
void ConnectionController::checkSystemProxy(const StatusEvent &event)
{
    // A tunnel that takes the whole device needs no proxy settings for applications to use it.
    if (m_systemProxyHintShown || event.status != VpnStatus::Connected || event.systemProxy != false || event.fullDevice
        || !m_settings.systemProxyEnabled().value_or(true))
        return;
    // Set before the signal, so that a further event cannot bring the hint up twice.
    m_systemProxyHintShown = true;
    Q_EMIT systemProxyNotSet();
}
