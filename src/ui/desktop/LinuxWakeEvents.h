#pragma once

#include "WakeEvents.h"

#include <QDBusConnection>

#include <memory>

class QSocketNotifier;

/**
 * @brief The Linux sources of `WakeEvents`, on the system bus: logind's `PrepareForSleep`
 * (false: resumed) and NetworkManager's state and primary connection. Where NetworkManager
 * does not run, the kernel's route events tell when the default route changes instead.
 */
class LinuxWakeEvents : public WakeEvents
{
    Q_OBJECT

public:
    explicit LinuxWakeEvents(QDBusConnection bus = QDBusConnection::systemBus(), QObject *parent = nullptr);
    ~LinuxWakeEvents() override;

    /** Whether a batch of route messages from the kernel adds or removes a default route; a malformed batch tells nothing. */
    static bool changesDefaultRoute(const char *data, qsizetype size);

private Q_SLOTS:
    void prepareForSleep(bool sleeping);
    void networkManagerStateChanged(uint state);
    void networkManagerPropertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void watchRoutes();
    void readRoutes();

    QDBusConnection m_bus;
    int m_routeSocket = -1;
    std::unique_ptr<QSocketNotifier> m_routeNotifier;
};
