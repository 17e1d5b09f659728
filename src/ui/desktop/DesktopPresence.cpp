/*
 * Builds the desktop parts and wires them to the registered objects. The platform is chosen at
 * compile time in three factory functions, so the constructor works with interfaces only. Each
 * part is built from earlier ones: launch at login goes into the tray, the tray into the notifier,
 * the notifier into the notices. Wake and network events go straight to the connection keeper.
 */
#include "DesktopPresence.h"

#include "ConnectionNotices.h"
#include "DesktopEntry.h"
#include "TrayIcon.h"
#include "account/SubscriptionController.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "servers/SelectedServerController.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include "RunKeyLaunchAtLogin.h"
#include "WindowsWakeEvents.h"
#else
#include "XdgAutostart.h"
#endif
#ifdef Q_OS_LINUX
#include "FreedesktopNotifier.h"
#include "LinuxWakeEvents.h"
#else
#include "TrayBalloonNotifier.h"
#endif

namespace {

std::unique_ptr<LaunchAtLogin> platformLaunchAtLogin()
{
#ifdef Q_OS_WIN
    return std::make_unique<RunKeyLaunchAtLogin>(QCoreApplication::applicationFilePath());
#else
    return std::make_unique<XdgAutostart>(XdgAutostart::forCurrentUser());
#endif
}

std::unique_ptr<Notifier> platformNotifier(TrayIcon &tray)
{
#ifdef Q_OS_LINUX
    Q_UNUSED(tray)
    return std::make_unique<FreedesktopNotifier>();
#else
    // This notifier borrows the tray's icon, so the tray has to be built before it and destroyed
    // after it.
    return std::make_unique<TrayBalloonNotifier>(tray.icon());
#endif
}

std::unique_ptr<WakeEvents> platformWakeEvents()
{
#ifdef Q_OS_LINUX
    return std::make_unique<LinuxWakeEvents>();
#elif defined(Q_OS_WIN)
    return std::make_unique<WindowsWakeEvents>();
#else
    // Elsewhere the base class itself is created, so the connections in the constructor need no
    // null check.
    return std::make_unique<WakeEvents>();
#endif
}

} // namespace

// The members' order in the header is part of the design: they are destroyed in reverse, so each
// goes before the parts it refers to.
DesktopPresence::DesktopPresence(Registry &registry, QObject *parent) : QObject(parent), m_launchAtLogin(platformLaunchAtLogin())
{
    const auto &translations = registry.get<Translations>();
    const auto &selection = registry.get<SelectedServerController>();
    m_tray = std::make_unique<TrayIcon>(registry.get<ConnectSwitch>(), selection, translations, *m_launchAtLogin,
                                        registry.get<SettingsStore>());
    m_notifier = platformNotifier(*m_tray);
    auto &keeper = registry.get<ConnectionKeeper>();
    m_notices = std::make_unique<ConnectionNotices>(registry.get<ConnectSwitch>(), keeper, registry.get<SubscriptionController>(),
                                                    translations, *m_notifier);
    m_wakeEvents = platformWakeEvents();
    // With the keeper as context the connection ends when the keeper does, and the captured
    // reference is not used after that.
    connect(m_wakeEvents.get(), &WakeEvents::resumed, &keeper, [&keeper] { keeper.check(ConnectionKeeper::Cause::Wake); });
    connect(m_wakeEvents.get(), &WakeEvents::networkChanged, &keeper, [&keeper] { keeper.check(ConnectionKeeper::Cause::NetworkChange); });
    connect(m_tray.get(), &TrayIcon::failed, this, [this](const QString &message) { m_notifier->notify(DesktopEntry::name, message); });
    // The tray shows the tunnel's real state from the start, before any screen asks.
    registry.get<ConnectSwitch>().refreshStatus();
}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// declares them.
DesktopPresence::~DesktopPresence() = default;
