#pragma once

#include "Notifier.h"

class QSystemTrayIcon;

/** @brief Messages as the tray icon's balloon, on desktops without a notification service. */
class TrayBalloonNotifier final : public Notifier
{
public:
    explicit TrayBalloonNotifier(QSystemTrayIcon &icon) : m_icon(icon) {}
    void notify(const QString &title, const QString &body) override;

private:
    QSystemTrayIcon &m_icon;
};
