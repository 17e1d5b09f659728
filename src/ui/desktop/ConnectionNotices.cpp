#include "ConnectionNotices.h"

#include "Notifier.h"
#include "account/SubscriptionController.h"
#include "connection/ConnectSwitch.h"
#include "i18n/Translations.h"

ConnectionNotices::ConnectionNotices(const ConnectSwitch &connectSwitch, const SubscriptionController &subscription,
                                     const Translations &translations, Notifier &notifier, QObject *parent)
    : QObject(parent), m_subscription(subscription), m_translations(translations), m_notifier(notifier)
{
    connect(&connectSwitch, &ConnectSwitch::connected, this, &ConnectionNotices::tellConnected);
    connect(&connectSwitch, &ConnectSwitch::dropped, this, &ConnectionNotices::tellDropped);
    // The text follows the seconds within the same tick: by then both are current.
    connect(&subscription, &SubscriptionController::timeLeftTextChanged, this, &ConnectionNotices::timeLeftChanged);
}

void ConnectionNotices::tellConnected(const Address &server)
{
    m_notifier.notify(m_translations.translate(QStringLiteral("notify_connected_title")),
                      m_translations.translateWith(QStringLiteral("notify_connected_body"),
                                                   {{QStringLiteral("location"), server.displayName()}}));
}

void ConnectionNotices::tellDropped(const QString &error)
{
    m_notifier.notify(m_translations.translate(QStringLiteral("notify_dropped_title")), error);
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
