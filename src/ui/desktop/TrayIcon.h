#pragma once

#include "tunnel/VpnStatus.h"

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class ConnectSwitch;
class LaunchAtLogin;
class SelectedServerController;
class SettingsStore;
class Translations;

/**
 * @brief The client in the desktop's tray: an icon for each connection state, a tooltip with
 * the state and the selected location, and a menu to connect or disconnect (the big button's
 * switch), open the window, launch at login, set the system proxy when connected, full-device
 * mode, and quit.
 * Shown only where the desktop has a tray.
 */
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    TrayIcon(ConnectSwitch &connectSwitch, const SelectedServerController &selection, const Translations &translations,
             LaunchAtLogin &launchAtLogin, SettingsStore &settings, QObject *parent = nullptr);

    QSystemTrayIcon &icon() { return m_icon; }
    QMenu &menu() { return m_menu; }
    /** The menu entry with this object name ("trayConnect", "trayLocation", "trayOpen",
     *  "trayLaunchAtLogin", "trayConnectOnStart", "traySystemProxy", "trayFullDevice", "trayQuit"). */
    QAction *action(const QString &objectName) const;

    /** The picture of the tray icon for a state. */
    static QString iconPath(ConnectState state);

Q_SIGNALS:
    void openRequested();
    void quitRequested();
    /** Something the user asked for from the menu could not be done. */
    void failed(const QString &message);

private:
    QAction *addAction(const char *objectName);
    void showWhenTrayAppears();
    void retranslate();
    void showState();
    void showTunnelPreferences();
    void setLaunchAtLogin(bool enabled);
    QString translate(const char *key) const;

    ConnectSwitch &m_switch;
    const SelectedServerController &m_selection;
    const Translations &m_translations;
    LaunchAtLogin &m_launchAtLogin;
    SettingsStore &m_settings;
    QMenu m_menu;
    QSystemTrayIcon m_icon;
    QAction *m_connect = nullptr;
    QAction *m_location = nullptr;
    QAction *m_open = nullptr;
    QAction *m_launch = nullptr;
    QAction *m_connectOnStart = nullptr;
    QAction *m_systemProxy = nullptr;
    QAction *m_fullDevice = nullptr;
    QAction *m_quit = nullptr;
    int m_trayLooks = 0;
};
