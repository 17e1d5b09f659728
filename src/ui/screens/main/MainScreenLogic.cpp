#include "MainModel.h"

#include "account/SubscriptionController.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "core/Registry.h"
#include "navigation/Navigator.h"
#include "servers/SelectedServerController.h"

#include <QPointer>

MainModel::MainModel(QObject *parent)
    : QObject(parent),
      m_navigator(Registry::instance().get<Navigator>()),
      m_switch(Registry::instance().get<ConnectSwitch>()),
      m_selection(Registry::instance().get<SelectedServerController>()),
      m_subscription(Registry::instance().get<SubscriptionController>()),
      m_connection(Registry::instance().get<ConnectionController>())
{
    m_firstUse = m_selection.takeFirstUse();

    connect(&m_subscription, &SubscriptionController::timeLeftTextChanged, this, &MainModel::timeLeftTextChanged);
    connect(&m_selection, &SelectedServerController::selectedChanged, this, &MainModel::locationNameChanged);
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &MainModel::connectStateChanged);
    connect(&m_connection, &ConnectionController::systemProxyNotSet, this, &MainModel::systemProxyHintRequested);
    m_switch.refreshStatus();
    // The switch follows every status itself; the screen shows the error a drop comes with.
    m_connection.setStatusListener([this](const StatusEvent &event) {
        if (event.status == VpnStatus::Disconnected && event.error && !event.error->isEmpty())
            m_navigator.showToast(*event.error);
    });
}

MainModel::~MainModel()
{
    m_connection.setStatusListener({});
}

QString MainModel::timeLeftText() const
{
    return m_subscription.timeLeftText();
}

QString MainModel::locationName() const
{
    return m_selection.selected().displayName();
}

int MainModel::connectState() const
{
    return int(m_switch.state());
}

bool MainModel::connected() const
{
    return m_switch.connected();
}

void MainModel::tap(int shownState)
{
    m_switch.press(ConnectState(shownState));
}

void MainModel::chooseLocation()
{
    pickLocationAndConnect();
}

QCoro::Task<> MainModel::pickLocationAndConnect()
{
    const QPointer<MainModel> screen(this);
    const QVariant picked = co_await m_navigator.openScreen(QStringLiteral("location"), Navigator::Transition::SlideFromBottom,
                                                           std::chrono::milliseconds(500));
    if (!screen || picked.metaType() != QMetaType::fromType<Address>())
        co_return; // left without a choice
    const Address address = picked.value<Address>();
    m_selection.selectServer(address);
    const auto connected = co_await m_connection.connect(address);
    if (screen && !connected.ok())
        m_switch.showFailure(connected.error());
}
