#pragma once

#include "TaskScope.h"
#include "tunnel/VpnStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

class ConnectSwitch;
class ConnectionController;
class Navigator;
class SelectedServerController;
class SubscriptionController;
class Translations;

/**
 * @brief The main screen's logic: the connection state the big button shows (the switch it
 * shares with the tray), the time left, the selected server, the button's tap and the
 * location flow.
 */
class MainScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VpnState::ConnectState connectState READ connectState NOTIFY connectStateChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectStateChanged)
    Q_PROPERTY(bool firstUse READ firstUse CONSTANT)
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY timeLeftTextChanged)
    Q_PROPERTY(QString locationName READ locationName NOTIFY locationNameChanged)
    /** Connected with the whole device's traffic in the tunnel. */
    Q_PROPERTY(bool fullDevice READ fullDevice NOTIFY captureChanged)
    /** The internet is held blocked after the tunnel dropped. */
    Q_PROPERTY(bool blocking READ blocking NOTIFY captureChanged)

public:
    explicit MainScreenLogic(QObject *parent = nullptr);
    ~MainScreenLogic() override;

    ConnectState connectState() const;
    bool connected() const;
    bool firstUse() const { return m_firstUse; }
    QString timeLeftText() const;
    QString locationName() const;
    bool fullDevice() const;
    bool blocking() const;

    /** The big button was tapped while it showed `shownState`. */
    Q_INVOKABLE void tap(VpnState::ConnectState shownState);
    /** The location card was tapped. */
    Q_INVOKABLE void chooseLocation();
    /** "Unblock" under the blocked line: the user gives up the tunnel and takes the internet back. */
    Q_INVOKABLE void unblock();

Q_SIGNALS:
    void connectStateChanged();
    void timeLeftTextChanged();
    void locationNameChanged();
    void captureChanged();
    /** The desktop could not be pointed at the tunnel: the screen tells the user how to point applications at it. */
    void systemProxyHintRequested();

private:
    QCoro::Task<> pickLocationAndConnect();
    void showError(const QString &error);

    Navigator &m_navigator;
    ConnectSwitch &m_switch;
    SelectedServerController &m_selection;
    SubscriptionController &m_subscription;
    ConnectionController &m_connection;
    bool m_firstUse = false;
    TaskScope m_tasks;
};
