/*
 * Assembles the client: PlatformParts::system() gathers the real platform pieces, and
 * registerClient() moves them into the registry and builds the long-lived objects on top of them.
 * Later constructors take the references that earlier add calls returned, so the order of the
 * calls is the order of dependency, and a new object has to come after everything it takes. Where
 * an earlier object must reach a later one, it looks it up in the registry at the time of the
 * call.
 */
#include "ClientSetup.h"

#include "account/AccountController.h"
#include "account/SubscriptionController.h"
#include "assistant/AssistantController.h"
#include "api/ServerApi.h"
#include "app/ScreenPages.h"
#include "connection/ConnectionController.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "connection/TrafficMeter.h"
#include "Profile.h"
#include "Registry.h"
#include "device/DeviceIdentifierManager.h"
#include "device/DevicePlatform.h"
#include "device/KeychainStore.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "links/Links.h"
#include "links/UrlOpener.h"
#include "navigation/Navigator.h"
#include "reports/DiagnosticsCollector.h"
#include "servers/ProcessPingRunner.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "servers/ServerShortlist.h"

#ifdef Q_OS_WIN
#include "appearance/WindowsColorScheme.h"
#else
#include "appearance/PortalColorScheme.h"
#endif

#include <QCoreApplication>
#include <QQmlEngine>

namespace {

// The choice is made at compile time, matching the one colour scheme header that is included for
// the platform.
std::unique_ptr<ColorSchemeSource> platformColorScheme()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsColorScheme>();
#else
    return std::make_unique<PortalColorScheme>();
#endif
}

} // namespace

PlatformParts PlatformParts::system()
{
    // The fields are filled by position, so this order must stay the declaration order in
    // PlatformParts.
    return PlatformParts{std::make_unique<KeychainStore>(),
                         std::make_unique<SystemDevicePlatform>(),
                         SettingsStore::userSettings(),
                         std::make_unique<DesktopUrlOpener>(),
                         VpnBridge::defaultEndpoint(),
                         ApiClient::Service::fromProfile(Profile::builtIn()),
                         [] { return QLocale::system(); },
                         QCoreApplication::applicationVersion(),
                         std::make_unique<ProcessPingRunner>(),
                         platformColorScheme()};
}

void followLanguage(QQmlEngine &engine, const Translations &translations)
{
    // The engine is the receiver, so the connection ends with the engine even if the translations
    // live longer.
    QObject::connect(&translations, &Translations::localeChanged, &engine, &QQmlEngine::retranslate);
}

void registerClient(Registry &registry, PlatformParts parts)
{
    // Ownership moves into the registry and leaves the pointer in parts empty, so the code below
    // works with the returned references and not with parts.
    auto &secrets = registry.add<SecureStore>(std::move(parts.secrets));
    auto &device = registry.add<DevicePlatform>(std::move(parts.device));
    auto &urlOpener = registry.add<UrlOpener>(std::move(parts.urlOpener));
    // Registered under the interface type, because that is the type the QML singleton for the
    // colour scheme asks the registry for.
    registry.add<ColorSchemeSource>(std::move(parts.colorScheme));
    auto &settings = registry.add(std::make_unique<SettingsStore>(std::move(parts.preferences), secrets));
    auto &translations = registry.add(std::make_unique<Translations>(std::move(parts.systemLocale)));
    auto &devices = DeviceIdentifierManager::initialize(registry, secrets, device);
    // The service refused the sign-in (code 401): the account holder forgets it so that the screens
    // show signed out. It is looked up when that happens, since it is registered after the client.
    const auto signInRejected = [&registry, &settings] {
        // A refusal that arrives before the AccountController is registered can only clear the
        // stored token. The lambda holds the registry and the settings by reference, so both must
        // outlive the client that calls it.
        if (registry.has<AccountController>())
            registry.get<AccountController>().forgetSignIn();
        else
            settings.forgetToken();
    };
    auto &client = registry.add(std::make_unique<ApiClient>(std::move(parts.service), devices, settings, signInRejected));
    auto &bridge = registry.add(std::make_unique<VpnBridge>(std::move(parts.tunnelService), translations));
    auto &pingRunner = registry.add<PingRunner>(std::move(parts.pingRunner));
    auto &navigator = registry.add(std::make_unique<Navigator>());
    registerScreenPages(navigator);
    // Links gets a function instead of the navigator itself; the captured reference needs the
    // navigator to stay alive as long as Links may report an error.
    const auto showNotice = [&navigator](const QString &text) { navigator.showErrorNotice(text); };
    // The version is passed without a move because the DiagnosticsCollector below needs it again.
    registry.add(std::make_unique<Links>(Profile::builtIn(), urlOpener, translations, devices, showNotice, parts.version));

    // The state holders, in the order in which they may look each other up.
    auto &selection = registry.add(std::make_unique<SelectedServerController>(settings));
    auto &subscription = registry.add(std::make_unique<SubscriptionController>(client, settings, translations));
    // The ServerApi lives inside the closure, so it lasts as long as the function the controller
    // is given. The lambda is mutable because the captured object would otherwise be const when
    // getAll() is called.
    auto &servers = registry.add(std::make_unique<ServerController>(
        [serverApi = ServerApi(client)]() mutable { return serverApi.getAll(); }, pingRunner, translations));
    registry.add(std::make_unique<AccountController>(client, devices, settings, translations, subscription));
    auto &connection = registry.add(
        std::make_unique<ConnectionController>(selection, subscription, servers, bridge, devices, translations, settings));
    auto &connectSwitch = registry.add(std::make_unique<ConnectSwitch>(bridge, connection));
    registry.add(std::make_unique<ConnectionKeeper>(connectSwitch, settings, translations));
    registry.add(std::make_unique<DiagnosticsCollector>(registry.get<AccountController>(), connectSwitch, connection,
                                                        settings, devices, parts.version));
    registry.add(std::make_unique<TrafficMeter>(bridge, connectSwitch));
    auto &shortlist = registry.add(std::make_unique<ServerShortlist>(settings));
    // Both ends must exist before they are joined; a connected signal sent before this line would
    // not reach the shortlist.
    QObject::connect(&connectSwitch, &ConnectSwitch::connected, &shortlist, &ServerShortlist::recordConnected);
    // The language tag is passed as a function, so the assistant can ask for it when needed
    // instead of keeping the value from start-up.
    registry.add(std::make_unique<AssistantController>(servers, connectSwitch, navigator, translations, urlOpener,
                                                       &ApiClient::languageTag));
}
