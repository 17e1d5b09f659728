#include "ConnectSwitch.h"

#include "connection/ConnectionController.h"
#include "LogCategories.h"
#include "navigation/Navigator.h"
#include "tunnel/VpnBridge.h"

ConnectSwitch::ConnectSwitch(VpnBridge &bridge, ConnectionController &connection, Navigator &navigator, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_connection(connection), m_navigator(navigator)
{
    connect(&m_bridge, &VpnBridge::statusEvent, this, [this](const StatusEvent &event) { apply(event.status); });
}

void ConnectSwitch::setState(ConnectState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void ConnectSwitch::apply(VpnStatus status)
{
    const bool connected = status == VpnStatus::Connected;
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
        apply(status->status);
}

void ConnectSwitch::showFailure(const QString &error)
{
    qCWarning(lcTunnel).noquote() << "Connecting failed:" << error;
    refreshStatus();
    m_navigator.showToast(error);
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
    const auto connected = co_await m_connection.startConnection();
    if (!connected.ok())
        showFailure(connected.error());
}
