#include "ConnectSwitch.h"

#include "LogCategories.h"
#include "connection/ConnectionController.h"
#include "tunnel/VpnBridge.h"

ConnectSwitch::ConnectSwitch(VpnBridge &bridge, ConnectionController &connection, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_connection(connection)
{
    connect(&m_bridge, &VpnBridge::statusEvent, this, &ConnectSwitch::follow);
}

void ConnectSwitch::setState(ConnectState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ConnectSwitch::follow(const StatusEvent &event)
{
    apply(event);
    const VpnStatus previous = std::exchange(m_reported, event.status);
    if (event.status == VpnStatus::Connected && previous != VpnStatus::Connected)
        Q_EMIT connected(m_connection.tunnelServer());
    else if (event.status == VpnStatus::Disconnected && event.error && !event.error->isEmpty())
        Q_EMIT dropped(*event.error);
}

void ConnectSwitch::apply(const StatusEvent &event)
{
    const VpnStatus status = event.status;
    const bool connected = status == VpnStatus::Connected;
    m_systemProxySet = connected ? event.systemProxy : std::nullopt;
    // ConnectState and VpnStatus name the same three states in the same order.
    const ConnectState state = ConnectState(int(status));
    if (connected == m_connected && state == m_state)
        return;
    m_connected = connected;
    m_state = state;
    qCDebug(lcTunnel) << "The tunnel service reports" << status;
    Q_EMIT stateChanged();
}

void ConnectSwitch::refreshStatus()
{
    readStatus();
}

QCoro::Task<> ConnectSwitch::readStatus()
{
    const auto status = co_await m_bridge.getStatus();
    if (status.ok())
        apply(status.value());
}

void ConnectSwitch::report(const QString &error, FailureReport reportTo)
{
    qCWarning(lcTunnel).noquote() << "Connecting failed:" << error;
    if (reportTo == FailureReport::ToCaller)
        return;
    // The button may show a state that no event will correct.
    refreshStatus();
    Q_EMIT failed(error);
}

void ConnectSwitch::press(ConnectState shown)
{
    if (shown == ConnectState::Disconnected) {
        setState(ConnectState::Connecting);
        connectSelection();
    } else {
        // The connected flag stays until the service reports the stop.
        setState(ConnectState::Disconnected);
        m_connection.stopTunnel();
    }
}

QCoro::Task<> ConnectSwitch::connectSelection()
{
    auto connecting = m_connection.startConnection();
    const auto connected = co_await connecting;
    if (!connected.ok())
        report(connected.error(), FailureReport::Announce);
}

QCoro::Task<Outcome<void>> ConnectSwitch::switchTo(Address server, FailureReport failureReport)
{
    auto switching = m_connection.reconnect(std::move(server));
    auto switched = co_await switching;
    if (!switched.ok())
        report(switched.error(), failureReport);
    co_return switched;
}
