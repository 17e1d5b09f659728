#pragma once

#include "tunnel/VpnStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>

class ConnectionController;
class Navigator;
class VpnBridge;

/**
 * @brief The one connect switch that the big button and the tray menu both press: the
 * connection state shown to the user, the tap that connects or disconnects, and the failure
 * shown as a toast over the main screen. Follows the tunnel service's status events.
 */
class ConnectSwitch : public QObject
{
    Q_OBJECT

public:
    ConnectSwitch(VpnBridge &bridge, ConnectionController &connection, Navigator &navigator, QObject *parent = nullptr);

    ConnectState state() const { return m_state; }
    /** The last status applied was connected. */
    bool connected() const { return m_connected; }

    /** Pressed while it showed `shown`: connects from disconnected (the selection, FAST included), otherwise disconnects. */
    void press(ConnectState shown);
    /** Asks the tunnel service for its status and shows it. */
    void refreshStatus();
    /** A connect ended with this error: the real state is asked for again and the error shown as a toast. */
    void showFailure(const QString &error);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> readStatus();
    QCoro::Task<> connectSelection();
    void apply(VpnStatus status);
    void setState(ConnectState state);

    VpnBridge &m_bridge;
    ConnectionController &m_connection;
    Navigator &m_navigator;
    ConnectState m_state = ConnectState::Disconnected;
    bool m_connected = false;
};
