#pragma once

#include "Notifier.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>
#include <utility>

/**
 * @brief Messages through the desktop's notification service on the session bus
 * (org.freedesktop.Notifications), with the application's name, icon and desktop entry.
 * A missing or failing service costs one console line, never the client.
 *
 * The service is asked once whether it reads markup in a body ("body-markup"); if it does, or
 * cannot say, the body is escaped, so that a name or message from outside shows as written.
 */
class FreedesktopNotifier final : public QObject, public Notifier
{
    Q_OBJECT

public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    void notify(const QString &title, const QString &body) override;

private:
    void askForCapabilities();
    void send(const QString &title, const QString &body);

    QDBusConnection m_bus;
    uint m_shownId = 0; ///< the service's id of the last message, replaced by the next
    std::optional<bool> m_bodyMarkup; ///< whether the service reads markup in a body; none until it said
    bool m_asking = false;
    std::optional<std::pair<QString, QString>> m_waiting; ///< the message held until the service said; a newer one replaces it
};
