#pragma once

#include "tunnel/VpnStatus.h"

#include <QObject>

class ConnectionController;
class Notifier;
class SelectedServerController;
class SubscriptionController;
class Translations;
class VpnBridge;

/**
 * @brief Tells the user, outside the window, what changed: the tunnel came up (and where to),
 * the tunnel ended with an error (its text), the subscription ends within a day (once per
 * run). A disconnect the user asked for ends without an error and says nothing.
 */
class ConnectionNotices : public QObject
{
    Q_OBJECT

public:
    ConnectionNotices(VpnBridge &bridge, const ConnectionController &connection, const SelectedServerController &selection,
                      const SubscriptionController &subscription, const Translations &translations, Notifier &notifier,
                      QObject *parent = nullptr);

    static constexpr qint64 endingSoonSeconds = 24 * 60 * 60;

private:
    void statusReported(const StatusEvent &event);
    void timeLeftChanged();

    const ConnectionController &m_connection;
    const SelectedServerController &m_selection;
    const SubscriptionController &m_subscription;
    const Translations &m_translations;
    Notifier &m_notifier;
    VpnStatus m_lastStatus = VpnStatus::Disconnected;
    bool m_endingTold = false;
};
