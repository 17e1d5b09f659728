/*
 * Passes messages to the tray icon, which shows them as information balloons.
 */
#include "TrayBalloonNotifier.h"

#include <QSystemTrayIcon>

void TrayBalloonNotifier::notify(const QString &title, const QString &body)
{
    m_icon.showMessage(title, body, QSystemTrayIcon::Information);
}
