#pragma once

#include <QObject>

struct Address;
class ConnectSwitch;
class ConnectionKeeper;
class Notifier;
class SubscriptionController;
class Translations;

/**
 * @brief Tells the user, outside the window, what changed: the tunnel came up (and where to),
 * the tunnel ended with an error (its text), it was brought back after a sleep or a network
 * change or could not be, the subscription ends within a day (once per run). A disconnect the
 * user asked for ends without an error and says nothing.
 */
class ConnectionNotices : public QObject
{
    Q_OBJECT

public:
    ConnectionNotices(const ConnectSwitch &connectSwitch, const ConnectionKeeper &keeper, const SubscriptionController &subscription,
                      const Translations &translations, Notifier &notifier, QObject *parent = nullptr);

    static constexpr qint64 endingSoonSeconds = 24 * 60 * 60;

private:
    void tellConnected(const Address &server);
    void tellDropped(const QString &error);
    void tell(const char *titleKey, const QString &body);
    void timeLeftChanged();

    const SubscriptionController &m_subscription;
    const Translations &m_translations;
    Notifier &m_notifier;
    bool m_endingTold = false;
};
