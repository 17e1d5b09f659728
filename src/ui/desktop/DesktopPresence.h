#pragma once

#include <QObject>

#include <memory>

class ConnectionNotices;
class LaunchAtLogin;
class Notifier;
class Registry;
class TrayIcon;
class WakeEvents;

/**
 * @brief The client's place on the desktop beside its window, built over the registered
 * holders: the tray icon and its menu, the notifications, launch at login, and the sleep and
 * network events that may bring a tunnel back, each in the platform's own way.
 */
class DesktopPresence : public QObject
{
    Q_OBJECT

public:
    explicit DesktopPresence(Registry &registry, QObject *parent = nullptr);
    ~DesktopPresence() override;

    TrayIcon &tray() { return *m_tray; }
    WakeEvents &wakeEvents() { return *m_wakeEvents; }

private:
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<ConnectionNotices> m_notices;
    std::unique_ptr<WakeEvents> m_wakeEvents;
};
