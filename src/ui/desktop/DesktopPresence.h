#pragma once

#include <QObject>

#include <memory>

class ConnectionNotices;
class LaunchAtLogin;
class Notifier;
class Registry;
class TrayIcon;

/**
 * @brief The client's place on the desktop beside its window, built over the registered
 * holders: the tray icon and its menu, the notifications, and launch at login, each in the
 * platform's own way.
 */
class DesktopPresence : public QObject
{
    Q_OBJECT

public:
    explicit DesktopPresence(Registry &registry, QObject *parent = nullptr);
    ~DesktopPresence() override;

    TrayIcon &tray() { return *m_tray; }

private:
    std::unique_ptr<LaunchAtLogin> m_launchAtLogin;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<Notifier> m_notifier;
    std::unique_ptr<ConnectionNotices> m_notices;
};
