#include "MainScreenLogic.h"

#include "account/SubscriptionController.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "Registry.h"
#include "navigation/Navigator.h"
#include "servers/SelectedServerController.h"


MainScreenLogic::MainScreenLogic(QObject *parent)
    : QObject(parent),
      m_navigator(Registry::instance().get<Navigator>()),
      m_switch(Registry::instance().get<ConnectSwitch>()),
      m_selection(Registry::instance().get<SelectedServerController>()),
      m_subscription(Registry::instance().get<SubscriptionController>()),
      m_connection(Registry::instance().get<ConnectionController>())
{
    m_firstUse = m_selection.takeFirstUse();

    connect(&m_subscription, &SubscriptionController::timeLeftTextChanged, this, &MainScreenLogic::timeLeftTextChanged);
    connect(&m_selection, &SelectedServerController::selectedChanged, this, &MainScreenLogic::locationNameChanged);
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &MainScreenLogic::connectStateChanged);
    connect(&m_connection, &ConnectionController::systemProxyNotSet, this, &MainScreenLogic::systemProxyHintRequested);
    m_switch.refreshStatus();
    // The switch follows every status itself; the screen shows the error a drop comes with.
    m_connection.setStatusListener([this](const StatusEvent &event) {
        if (event.status == VpnStatus::Disconnected && event.error && !event.error->isEmpty())
            m_navigator.showToast(*event.error);
    });
}

MainScreenLogic::~MainScreenLogic()
{
    m_connection.setStatusListener({});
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
    return m_switch.connected();
}

void MainScreenLogic::tap(ConnectState shownState)
{
    m_switch.press(shownState);
}

void MainScreenLogic::chooseLocation()
{
    pickLocationAndConnect();
}

QCoro::Task<> MainScreenLogic::pickLocationAndConnect()
{
    auto picking = m_navigator.openScreen(Navigator::Screen::Location, Navigator::Transition::SlideFromBottom,
                                          std::chrono::milliseconds(500));
    const QVariant picked = co_await m_tasks(std::move(picking));
    if (picked.metaType() != QMetaType::fromType<Address>())
        co_return; // left without a choice
    const Address address = picked.value<Address>();
    m_selection.selectServer(address);
    const auto connected = co_await m_tasks(m_connection.reconnect(address));
    if (!connected.ok())
        m_switch.showFailure(connected.error());
}
