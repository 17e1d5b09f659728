#pragma once

#include "Notifier.h"

#include <QDBusConnection>
#include <QObject>

/**
 * @brief Messages through the desktop's notification service on the session bus
 * (org.freedesktop.Notifications), with the application's name, icon and desktop entry.
 * A missing or failing service costs one console line, never the client.
 */
class FreedesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    void notify(const QString &title, const QString &body) override;

private:
    QDBusConnection m_bus;
    uint m_shownId = 0; ///< the service's id of the last message, replaced by the next
};
