#include "ConnectionNotices.h"

#include "Notifier.h"
#include "account/SubscriptionController.h"
#include "connection/ConnectionController.h"
#include "i18n/Translations.h"
#include "servers/SelectedServerController.h"
#include "tunnel/VpnBridge.h"

ConnectionNotices::ConnectionNotices(VpnBridge &bridge, const ConnectionController &connection,
                                     const SelectedServerController &selection, const SubscriptionController &subscription,
                                     const Translations &translations, Notifier &notifier, QObject *parent)
    : QObject(parent), m_connection(connection), m_selection(selection), m_subscription(subscription), m_translations(translations), m_notifier(notifier)
{
    connect(&bridge, &VpnBridge::statusEvent, this, &ConnectionNotices::statusReported);
    // The text follows the seconds within the same tick: by then both are current.
    connect(&subscription, &SubscriptionController::timeLeftTextChanged, this, &ConnectionNotices::timeLeftChanged);
}

void ConnectionNotices::statusReported(const StatusEvent &event)
{
    const VpnStatus previous = std::exchange(m_lastStatus, event.status);
    if (event.status == VpnStatus::Connected && previous != VpnStatus::Connected) {
        // A tunnel that this run did not start is named by the selection.
        const auto &started = m_connection.startedAddress();
        const QString location = (started ? *started : m_selection.selected()).displayName();
        m_notifier.notify(m_translations.translate(QStringLiteral("notify_connected_title")),
                          m_translations.translateWith(QStringLiteral("notify_connected_body"), {{QStringLiteral("location"), location}}));
    } else if (event.status == VpnStatus::Disconnected && event.error && !event.error->isEmpty()) {
        m_notifier.notify(m_translations.translate(QStringLiteral("notify_dropped_title")), *event.error);
    }
}

void ConnectionNotices::timeLeftChanged()
{
    const qint64 left = m_subscription.secondsLeft();
    if (m_endingTold || left <= 0 || left > endingSoonSeconds)
        return;
    m_endingTold = true;
    m_notifier.notify(m_translations.translate(QStringLiteral("notify_subscription_ending_title")),
                      m_translations.translateWith(QStringLiteral("notify_subscription_ending_body"),
                                                   {{QStringLiteral("timeLeft"), m_subscription.timeLeftText()}}));
}
