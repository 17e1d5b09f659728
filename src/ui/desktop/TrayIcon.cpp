/*
 * Builds the tray menu once, then keeps it in step with the switch, the selected server, the
 * settings and the language through their signals. A menu click writes to one of those shared
 * objects or emits a request signal. The slots that redraw take no values from the signals: they
 * read the current state again from its owner. A language change also ends in `showState()`, since
 * the connect entry, the location line and the tooltip mix translated words with state. The
 * actions must exist before `retranslate()` or `showTunnelPreferences()` runs, because both use
 * the action pointers without a check.
 */
#include "TrayIcon.h"

#include "DesktopEntry.h"
#include "LaunchAtLogin.h"
#include "MarkupText.h"
#include "connection/ConnectSwitch.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "servers/SelectedServerController.h"

#include <QTimer>

using namespace std::chrono_literals;

namespace {
// A tray host that starts after the client (both launched at login) is still found.
constexpr auto trayLookPause = 2s;
// Counts the retries after the first look: the counter values 0 to 29 each start one more 2 s
// wait, so the last look comes about a minute after construction. After that the icon stays
// unshown.
constexpr int maxTrayLooks = 30;
} // namespace

TrayIcon::TrayIcon(ConnectSwitch &connectSwitch, const SelectedServerController &selection, const Translations &translations,
                   LaunchAtLogin &launchAtLogin, SettingsStore &settings, QObject *parent)
    : QObject(parent),
      m_switch(connectSwitch),
      m_selection(selection),
      m_translations(translations),
      m_launchAtLogin(launchAtLogin),
      m_settings(settings)
{
    m_connect = addAction("trayConnect");
    m_location = addAction("trayLocation");
    // The location line only informs: it is disabled and has no handler.
    m_location->setEnabled(false);
    m_menu.addSeparator();
    m_open = addAction("trayOpen");
    m_launch = addAction("trayLaunchAtLogin");
    m_launch->setCheckable(true);
    // `setChecked()` does not emit `triggered`, so showing a stored value here or later never
    // writes it back to its owner.
    m_launch->setChecked(m_launchAtLogin.isEnabled());
    m_connectOnStart = addAction("trayConnectOnStart");
    m_connectOnStart->setCheckable(true);
    // A preference that was never stored shows as off.
    m_connectOnStart->setChecked(m_settings.connectOnStart().value_or(false));
    m_systemProxy = addAction("traySystemProxy");
    m_systemProxy->setCheckable(true);
    m_fullDevice = addAction("trayFullDevice");
    m_fullDevice->setCheckable(true);
    // Sets both tunnel check marks, so it has to follow the creation of `m_systemProxy` and
    // `m_fullDevice`.
    showTunnelPreferences();
    m_menu.addSeparator();
    m_quit = addAction("trayQuit");

    // The state is read at the click, not captured when the menu was built.
    connect(m_connect, &QAction::triggered, this, [this] { m_switch.press(m_switch.state()); });
    connect(m_open, &QAction::triggered, this, &TrayIcon::openRequested);
    connect(m_launch, &QAction::triggered, this, &TrayIcon::setLaunchAtLogin);
    connect(m_connectOnStart, &QAction::triggered, this, [this](bool enabled) { m_settings.setConnectOnStart(enabled); });
    // Taken at the next connect, as the tunnel service applies them when the tunnel comes up.
    connect(m_systemProxy, &QAction::triggered, this, [this](bool enabled) { m_settings.setSystemProxyEnabled(enabled); });
    connect(m_fullDevice, &QAction::triggered, this, [this](bool enabled) { m_settings.setFullDeviceEnabled(enabled); });
    // The user center changes the same preferences.
    connect(&m_settings, &SettingsStore::tunnelPreferencesChanged, this, &TrayIcon::showTunnelPreferences);
    connect(m_quit, &QAction::triggered, this, &TrayIcon::quitRequested);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click opens the window; other reasons, such as the request for the context
        // menu, are ignored here.
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT openRequested();
    });
    connect(&m_switch, &ConnectSwitch::stateChanged, this, &TrayIcon::showState);
    connect(&m_selection, &SelectedServerController::selectedChanged, this, &TrayIcon::showState);
    connect(&m_translations, &Translations::localeChanged, this, &TrayIcon::retranslate);

    // The icon does not take ownership of the menu. `m_menu` is declared before `m_icon`, so it is
    // destroyed after the icon that points to it.
    m_icon.setContextMenu(&m_menu);
    // Gives the entries their first texts and the icon its first picture, so it runs before the
    // icon may be shown.
    retranslate();
    showWhenTrayAppears();
}

QAction *TrayIcon::addAction(const char *objectName)
{
    // The text stays empty until `retranslate()` or `showState()` fills it; the object name is
    // what `action()` searches for.
    QAction *action = m_menu.addAction(QString());
    action->setObjectName(QString::fromLatin1(objectName));
    return action;
}

QAction *TrayIcon::action(const QString &objectName) const
{
    // Gives null when no entry has this name.
    return m_menu.findChild<QAction *>(objectName);
}

QString TrayIcon::iconPath(ConnectState state)
{
    switch (state) {
    case ConnectState::Connecting: return QStringLiteral(":/tarnwick/tray/connecting.svg");
    case ConnectState::Connected: return QStringLiteral(":/tarnwick/tray/connected.svg");
    case ConnectState::Disconnected: break;
    }
    return QStringLiteral(":/tarnwick/tray/disconnected.svg");
}

void TrayIcon::showWhenTrayAppears()
{
    // Calls itself again through the timer until a tray is found or the looks run out. With `this`
    // as the timer's context, a pending look is dropped when the object is destroyed.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon.show();
    else if (m_trayLooks++ < maxTrayLooks)
        QTimer::singleShot(trayLookPause, this, &TrayIcon::showWhenTrayAppears);
}

QString TrayIcon::translate(const char *key) const
{
    return m_translations.translate(QString::fromLatin1(key));
}

void TrayIcon::retranslate()
{
    m_open->setText(translate("tray_open"));
    m_launch->setText(translate("tray_launch_at_login"));
    m_connectOnStart->setText(translate("tray_connect_on_start"));
    m_systemProxy->setText(translate("tray_system_proxy"));
    m_fullDevice->setText(translate("tray_full_device"));
    m_quit->setText(translate("tray_quit"));
    showState();
}

void TrayIcon::showState()
{
    // Read once, so that the entry's text, the picture and the tooltip all describe the same
    // state.
    const ConnectState state = m_switch.state();
    const char *stateKey = state == ConnectState::Connected    ? "main_pux_btn_connected"
                           : state == ConnectState::Connecting ? "main_pux_btn_connecting"
                                                               : "main_pux_btn_waiting";
    const QString location = m_selection.selected().displayName();
    // Connecting also offers to disconnect: the tooltip then uses the connecting text while the
    // entry reads `tray_disconnect`.
    m_connect->setText(translate(state == ConnectState::Disconnected ? "tray_connect" : "tray_disconnect"));
    m_location->setText(m_translations.translateWith(QStringLiteral("tray_location"), {{QStringLiteral("location"), location}}));
    m_icon.setIcon(QIcon(iconPath(state)));
    // Tray hosts may read the tooltip as markup: the location's name comes from the service.
    m_icon.setToolTip(DesktopEntry::name + u'\n' + translate(stateKey) + u'\n' + markupEscaped(location));
}

void TrayIcon::showTunnelPreferences()
{
    // The defaults differ: with nothing stored, the system proxy shows as on and full-device mode
    // as off.
    m_systemProxy->setChecked(m_settings.systemProxyEnabled().value_or(true));
    m_fullDevice->setChecked(m_settings.fullDeviceEnabled().value_or(false));
}

void TrayIcon::setLaunchAtLogin(bool enabled)
{
    const auto changed = m_launchAtLogin.setEnabled(enabled);
    // The click has already flipped the check mark, so it is set again from what is really in
    // force; after a failed change it goes back by itself.
    m_launch->setChecked(m_launchAtLogin.isEnabled());
    if (!changed.ok())
        Q_EMIT failed(m_translations.translateWith(QStringLiteral("tray_launch_at_login_failed"), {{QStringLiteral("error"), changed.error()}}));
}
