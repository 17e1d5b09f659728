/*
 * Gives the main screen a view of shared controllers: getters read them directly, and their change
 * signals are passed on so that QML reads again. The button and the unblock action go to the
 * switch, which also reports failures back as toasts. Picking a location is a coroutine that waits
 * for the user, stores the choice and then switches to it.
 */
#include "MainScreenLogic.h"

#include "Registry.h"
#include "account/SubscriptionController.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "navigation/LocationPick.h"
#include "navigation/Navigator.h"
#include "servers/SelectedServerController.h"

using namespace std::chrono_literals;

MainScreenLogic::MainScreenLogic(QObject *parent)
    : QObject(parent),
      m_navigator(Registry::instance().get<Navigator>()),
      m_switch(Registry::instance().get<ConnectSwitch>()),
      m_selection(Registry::instance().get<SelectedServerController>()),
      m_subscription(Registry::instance().get<SubscriptionController>()),
      m_connection(Registry::instance().get<ConnectionController>())
{
    // Taken once and kept, since `firstUse` is a CONSTANT property that QML does not read again.
    m_firstUse = m_selection.takeFirstUse();

    connect(&m_subscription, &SubscriptionController::timeLeftTextChanged, this, &MainScreenLogic::timeLeftTextChanged);
    connect(&m_selection, &SelectedServerController::selectedChanged, this, &MainScreenLogic::locationNameChanged);
    // One signal serves both `connectState` and `connected`, as both come from the switch.
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &MainScreenLogic::connectStateChanged);
    connect(&m_switch, &ConnectSwitch::captureChanged, this, &MainScreenLogic::captureChanged);
    connect(&m_connection, &ConnectionController::systemProxyNotSet, this, &MainScreenLogic::systemProxyHintRequested);
    // A failed connect, a drop and a tunnel that could not be brought back show their error
    // over whatever screen is on top.
    connect(&m_switch, &ConnectSwitch::failed, this, &MainScreenLogic::showError);
    connect(&m_switch, &ConnectSwitch::dropped, this, &MainScreenLogic::showError);
    connect(&Registry::instance().get<ConnectionKeeper>(), &ConnectionKeeper::gaveUp, this, &MainScreenLogic::showError);
    // Comes after the connections above, so a change or error it brings up reaches this screen.
    m_switch.refreshStatus();
}

MainScreenLogic::~MainScreenLogic() = default;

void MainScreenLogic::showError(const QString &error)
{
    m_navigator.showToast(error);
}

QString MainScreenLogic::timeLeftText() const
{
    return m_subscription.timeLeftText();
}

QString MainScreenLogic::locationName() const
{
    return m_selection.selected().displayName();
}

ConnectState MainScreenLogic::connectState() const
{
    return m_switch.state();
}

bool MainScreenLogic::connected() const
{
    return m_switch.isConnected();
}

bool MainScreenLogic::fullDevice() const
{
    return m_switch.fullDevice();
}

bool MainScreenLogic::blocking() const
{
    return m_switch.blocking();
}

void MainScreenLogic::unblock()
{
    // Stops outright instead of pressing the button, whose effect takes a shown state into
    // account.
    m_switch.stop();
}

void MainScreenLogic::tap(ConnectState shownState)
{
    // Passes on what the user saw, not the state now: if the button showed Disconnected and a
    // connect began just before the tap, `press()` still receives Disconnected.
    m_switch.press(shownState);
}

void MainScreenLogic::chooseLocation()
{
    // Returns to QML as soon as the coroutine first waits; nothing here waits for the pick or the
    // connect.
    pickLocationAndConnect();
}

QCoro::Task<> MainScreenLogic::pickLocationAndConnect()
{
    auto picking = pickLocation(m_navigator, 500ms);
    const std::optional<Address> picked = co_await m_tasks(std::move(picking));
    // Closing the location screen without a pick changes neither the selection nor the connection.
    if (!picked)
        co_return;
    // The selection is stored before the switch starts, and this method does not restore the
    // former server if connecting fails.
    m_selection.selectServer(*picked);
    // The switch tells a failure to every subscriber, this screen included.
    auto switching = m_switch.switchTo(*picked);
    co_await m_tasks(std::move(switching));
}
