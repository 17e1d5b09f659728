/*
 * Keeps the main screen's connect button in step with the tunnel and turns taps into connection
 * requests. A tap shows the expected state at once; the real one follows through the status
 * listener or a status query, both of which end in apply(). The destructor clears the listener
 * because it captures this model. Coroutines check a QPointer after their waits, since the screen
 * may be gone by then.
 */
#include "MainModel.h"

#include "account/SubscriptionController.h"
#include "app/Navigator.h"
#include "core/Registry.h"
#include "device/SettingsStore.h"
#include "servers/SelectedServerController.h"
#include "tunnel/ConnectionController.h"
#include "tunnel/VpnBridge.h"

#include <QPointer>

MainModel::MainModel(QObject *parent)
    : QObject(parent),
      m_navigator(Registry::instance().get<Navigator>()),
      m_bridge(Registry::instance().get<VpnBridge>()),
      m_selection(Registry::instance().get<SelectedServerController>()),
      m_subscription(Registry::instance().get<SubscriptionController>()),
      m_connection(Registry::instance().get<ConnectionController>())
{
    SettingsStore &settings = Registry::instance().get<SettingsStore>();
    // A missing value counts as a first use. The flag is read before the next line overwrites it,
    // so m_firstUse keeps the answer for this screen.
    m_firstUse = settings.isFirstUse().value_or(true);
    settings.setFirstUse(false);

    connect(&m_subscription, &SubscriptionController::timeLeftTextChanged, this, &MainModel::timeLeftTextChanged);
    connect(&m_selection, &SelectedServerController::selectedChanged, this, &MainModel::locationNameChanged);
    connect(&m_connection, &ConnectionController::systemProxyNotSet, this, &MainModel::systemProxyHintRequested);
    refreshStatus();
    m_connection.setStatusListener([this](const StatusEvent &event) {
        apply(event.status);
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
    // A server without a name shows its country, as the location list does.
    const Address &selected = m_selection.selected();
    return selected.name.value_or(selected.countryCode);
}

// Changes only the shown state; m_connected waits for a real status in apply(). After a tap on a
// connected button, m_state is Disconnected while m_connected is still true.
void MainModel::setState(ConnectState state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT connectStateChanged();
}

void MainModel::apply(VpnStatus status)
{
    const bool connected = status == VpnStatus::Connected;
    // ConnectState and VpnStatus name the same three states in the same order.
    const ConnectState state = ConnectState(int(status));
    // Both values are compared because setState() can run ahead: after a tap to disconnect, the
    // state already matches but m_connected still differs, so the change is signalled.
    if (connected == m_connected && state == m_state)
        return;
    m_connected = connected;
    m_state = state;
    Q_EMIT connectStateChanged();
}

QCoro::Task<> MainModel::refreshStatus()
{
    const QPointer<MainModel> screen(this);
    const auto status = co_await m_bridge.getStatus();
    if (screen && status.ok())
        apply(status->status);
}

void MainModel::showFailure(const QString &error)
{
    // The tap may have left the button on Connecting; asking the bridge brings back the tunnel's
    // real state.
    refreshStatus();
    m_navigator.showToast(error);
}

void MainModel::tap(int shownState)
{
    // Only a button that showed Disconnected starts a connection. A tap while it showed Connecting
    // goes to the other branch, so a running attempt can be cancelled.
    if (ConnectState(shownState) == ConnectState::Disconnected) {
        setState(ConnectState::Connecting);
        connectFromButton();
    } else {
        setState(ConnectState::Disconnected);
        m_connection.disconnect();
    }
}

QCoro::Task<> MainModel::connectFromButton()
{
    const QPointer<MainModel> screen(this);
    const auto connected = co_await m_connection.startConnection();
    if (screen && !connected.ok())
        showFailure(connected.error());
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
    // The choice is stored before connecting and is not undone here if the attempt fails.
    m_selection.selectServer(address);
    const auto connected = co_await m_connection.connect(address);
    if (screen && !connected.ok())
        showFailure(connected.error());
}
