#pragma once

#include "Outcome.h"
#include "TaskScope.h"
#include "api/Address.h"
#include "tunnel/VpnStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <optional>

class ConnectionController;
class VpnBridge;

/**
 * @brief The one way into a connect and the one way back out of it. The big button, the tray,
 * the location pick and the assistant all connect here; the state shown to the user follows
 * the tunnel service's status events, and each outcome is told once: `connected` when the
 * tunnel comes up, `dropped` when it ends with an error, `failed` when a connect started here
 * ends with one. Screens and notifications subscribe to those.
 */
class ConnectSwitch : public QObject
{
    Q_OBJECT

public:
    /** Who tells the user of a failed connect. */
    enum class FailureReport {
        Announce, ///< the switch: the real state is read again and `failed` is emitted
        ToCaller, ///< the caller alone, from the outcome it is given
    };

    ConnectSwitch(VpnBridge &bridge, ConnectionController &connection, QObject *parent = nullptr);

    ConnectState state() const { return m_state; }
    /** The last status applied was connected. */
    bool isConnected() const { return m_connected; }
    /** While connected: whether the tunnel service reports the desktop's proxy settings pointed at the tunnel; none when it did not say. */
    std::optional<bool> systemProxySet() const { return m_systemProxySet; }
    /** Connected, and the tunnel service reports the whole device's traffic going through the tunnel. */
    bool fullDevice() const { return m_fullDevice; }
    /** Not connected, and the tunnel service reports the internet held blocked since the tunnel dropped. */
    bool blocking() const { return m_blocking; }

    /** Pressed while it showed `shown`: connects from disconnected (the selection, FAST included), otherwise disconnects. */
    void press(ConnectState shown);
    /** The user's stop: whatever runs or is coming up ends, and a block held after a drop is lifted. */
    void stop();
    /**
     * Moves the tunnel to `server`: a running tunnel is stopped first. The state shown follows
     * the service's events; the outcome is also given back to the caller.
     */
    QCoro::Task<Outcome<void>> switchTo(Address server, FailureReport report = FailureReport::Announce);
    /** How a bring-back ended; `error` says why when it `Failed`. */
    struct BringBackEnd
    {
        enum class Kind { Up, Failed, TimedOut, Stopped } kind;
        QString error;
    };
    /**
     * Brings the tunnel up to `server` again without telling anyone: neither `connected` nor
     * `dropped` goes out, the caller tells the outcome. It ends once the tunnel is up, ends with
     * an error, `limit` has passed, or the user pressed the switch to stop.
     */
    QCoro::Task<BringBackEnd> bringBack(Address server, std::chrono::milliseconds limit);
    /** Asks the tunnel service for its status and shows it. */
    void refreshStatus();
    /** Asks the tunnel service for its status; none when it cannot be read. */
    QCoro::Task<std::optional<StatusEvent>> readStatus();

Q_SIGNALS:
    void stateChanged();
    /** `fullDevice` or `blocking` changed. */
    void captureChanged();
    /** The tunnel came up, to `server` (the automatic entry resolved). */
    void connected(const Address &server);
    /** The tunnel ended with an error the user did not ask for. */
    void dropped(const QString &error);
    /** A connect started here ended with `error` before the tunnel came up. */
    void failed(const QString &error);
    /** The user asked for the tunnel to stop. */
    void stopRequested();
    void bringBackEnded(QPrivateSignal);

private:
    QCoro::Task<> showStatus();
    QCoro::Task<> connectSelection();
    void endBringBack(BringBackEnd end);
    void follow(const StatusEvent &event);
    void apply(const StatusEvent &event);
    void setState(ConnectState state);
    void report(const QString &error, FailureReport reportTo);

    VpnBridge &m_bridge;
    ConnectionController &m_connection;
    ConnectState m_state = ConnectState::Disconnected;
    bool m_connected = false;
    std::optional<bool> m_systemProxySet;
    bool m_fullDevice = false;
    bool m_blocking = false;
    /** The status of the last event: a read of the status tells nothing new, so only events announce. */
    VpnStatus m_reported = VpnStatus::Disconnected;
    /** Whether a bring-back runs, and how it ended once it has. */
    bool m_bringingBack = false;
    std::optional<BringBackEnd> m_bringBackEnd;
    TaskScope m_tasks;
};
