/*
 * Turns the tunnel service's status events into the state shown and into one-time announcements.
 * Each event passes through follow, which has apply update the state and then decides whether a
 * change is worth telling. While a bring-back runs, that outcome goes to endBringBack instead,
 * which wakes the waiting bringBack coroutine. A status that was merely read goes to apply alone,
 * so it corrects the display without announcing anything.
 */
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
    // Applied first, so that slots of connected and dropped already find the new state here.
    apply(event);
    // Compared with the last event and not with m_connected, which a status read may have set
    // already; the first Connected event is then still announced, and a repeated one is not.
    const VpnStatus previous = std::exchange(m_reported, event.status);
    const bool cameUp = event.status == VpnStatus::Connected && previous != VpnStatus::Connected;
    const bool endedWithError = event.status == VpnStatus::Disconnected && event.error && !event.error->isEmpty();
    using Kind = BringBackEnd::Kind;
    if (m_bringingBack) {
        if (cameUp)
            endBringBack({Kind::Up, {}});
        else if (endedWithError)
            endBringBack({Kind::Failed, *event.error});
    } else if (cameUp) {
        Q_EMIT connected(m_connection.tunnelServer());
    } else if (endedWithError) {
        Q_EMIT dropped(*event.error);
    }
}

void ConnectSwitch::endBringBack(BringBackEnd end)
{
    // The first end wins, and outside a bring-back there is nothing to end.
    if (!m_bringingBack || m_bringBackEnd)
        return;
    // Stored before the signal: bringBack may still be waiting for reconnect, and then finds the
    // end here instead of hearing the signal.
    m_bringBackEnd = std::move(end);
    Q_EMIT bringBackEnded(QPrivateSignal());
}

void ConnectSwitch::apply(const StatusEvent &event)
{
    const VpnStatus status = event.status;
    const bool connected = status == VpnStatus::Connected;
    m_systemProxySet = connected ? event.systemProxy : std::nullopt;
    // Each flag means something only in its own state, whatever else the service sends.
    const bool fullDevice = connected && event.fullDevice;
    const bool blocking = !connected && event.blocking;
    if (fullDevice != m_fullDevice || blocking != m_blocking) {
        m_fullDevice = fullDevice;
        m_blocking = blocking;
        Q_EMIT captureChanged();
    }
    // ConnectState and VpnStatus name the same three states in the same order.
    const ConnectState state = ConnectState(int(status));
    // Both are compared because stop() changes m_state alone: the service's later Disconnected
    // matches the state but not m_connected, and must still go out.
    if (connected == m_connected && state == m_state)
        return;
    m_connected = connected;
    m_state = state;
    qCDebug(lcTunnel) << "The tunnel service reports" << status;
    Q_EMIT stateChanged();
}

void ConnectSwitch::refreshStatus()
{
    showStatus();
}

QCoro::Task<> ConnectSwitch::showStatus()
{
    // A status that cannot be read leaves the display as it is.
    if (const auto status = co_await readStatus())
        apply(*status);
}

QCoro::Task<std::optional<StatusEvent>> ConnectSwitch::readStatus()
{
    const auto status = co_await m_bridge.getStatus();
    if (!status.ok())
        co_return std::nullopt;
    co_return status.value();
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
        stop();
    }
}

void ConnectSwitch::stop()
{
    // The connected flag stays until the service reports the stop.
    setState(ConnectState::Disconnected);
    // Recorded before the tunnel is told to stop, so an error event caused by the stop cannot turn
    // this end into Failed.
    endBringBack({BringBackEnd::Kind::Stopped, {}});
    Q_EMIT stopRequested();
    m_connection.stopTunnel();
}

QCoro::Task<> ConnectSwitch::connectSelection()
{
    auto connecting = m_connection.startConnection();
    const auto connected = co_await connecting;
    if (!connected.ok())
        report(connected.error(), FailureReport::Announce);
}

QCoro::Task<ConnectSwitch::BringBackEnd> ConnectSwitch::bringBack(Address server, std::chrono::milliseconds limit)
{
    // Set before reconnect, because events that arrive while it runs must already be kept from the
    // user.
    m_bringingBack = true;
    m_bringBackEnd.reset();
    auto switching = m_connection.reconnect(std::move(server));
    const auto started = co_await switching;
    if (!started.ok())
        endBringBack({BringBackEnd::Kind::Failed, started.error()});
    // The tunnel's own report comes after the service took the start, or came with its answer.
    if (!m_bringBackEnd)
        co_await m_tasks.signal(this, &ConnectSwitch::bringBackEnded, limit);
    m_bringingBack = false;
    // No end recorded after the wait means the limit passed. The exchange also empties the field
    // for the next bring-back.
    co_return std::exchange(m_bringBackEnd, std::nullopt).value_or(BringBackEnd{BringBackEnd::Kind::TimedOut, {}});
}

QCoro::Task<Outcome<void>> ConnectSwitch::switchTo(Address server, FailureReport failureReport)
{
    auto switching = m_connection.reconnect(std::move(server));
    auto switched = co_await switching;
    if (!switched.ok())
        report(switched.error(), failureReport);
    co_return switched;
}
