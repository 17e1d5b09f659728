/*
 * Turns signals about the tunnel and the subscription into translated desktop messages. The
 * constructor makes the connections, and from then on each signal leads through a small handler to
 * the notifier. Texts are looked up when a message is sent, so they follow the language of that
 * moment. The subscription notice alone keeps state, a flag that stops it from repeating.
 */
#include "ConnectionNotices.h"

#include "Notifier.h"
#include "account/SubscriptionController.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "i18n/Translations.h"

// The switch and the keeper are only connected to; the subscription, translations and notifier are
// kept by reference and must outlive this object.
ConnectionNotices::ConnectionNotices(const ConnectSwitch &connectSwitch, const ConnectionKeeper &keeper, const SubscriptionController &subscription,
                                     const Translations &translations, Notifier &notifier, QObject *parent)
    : QObject(parent), m_subscription(subscription), m_translations(translations), m_notifier(notifier)
{
    connect(&connectSwitch, &ConnectSwitch::connected, this, &ConnectionNotices::tellConnected);
    connect(&connectSwitch, &ConnectSwitch::dropped, this, &ConnectionNotices::tellDropped);
    connect(&keeper, &ConnectionKeeper::reconnected, this, [this](const QString &message) { tell("notify_reconnected_title", message); });
    // Shares its title with a dropped tunnel: to the user both mean that the connection is gone.
    connect(&keeper, &ConnectionKeeper::gaveUp, this, [this](const QString &message) { tell("notify_dropped_title", message); });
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
    tell("notify_dropped_title", error);
}

void ConnectionNotices::tell(const char *titleKey, const QString &body)
{
    m_notifier.notify(m_translations.translate(QString::fromLatin1(titleKey)), body);
}

void ConnectionNotices::timeLeftChanged()
{
    const qint64 left = m_subscription.secondsLeft();
    // Zero or less is no ending to announce. With the limit at 86400 seconds, 86401 stays silent
    // and 86400 sends the message.
    if (m_endingTold || left <= 0 || left > endingSoonSeconds)
        return;
    m_endingTold = true;
    m_notifier.notify(m_translations.translate(QStringLiteral("notify_subscription_ending_title")),
                      m_translations.translateWith(QStringLiteral("notify_subscription_ending_body"),
                                                   {{QStringLiteral("timeLeft"), m_subscription.timeLeftText()}}));
}
