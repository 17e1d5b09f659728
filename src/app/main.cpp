#include "api/ApiClient.h"
#include "app/MainWindow.h"
#include "app/Navigator.h"
#include "core/Profile.h"
#include "links/Links.h"
#include "links/UrlOpener.h"
#include "core/Registry.h"
#include "device/DeviceIdentifierManager.h"
#include "device/KeychainStore.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Tarnwick VPN"));
    QGuiApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QGuiApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // Every language, Arabic included, is laid out left to right.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);

    // Services the state holders rely on, then the holders in their fixed order.
    Registry &registry = Registry::instance();
    auto &secrets = registry.add<SecureStore>(std::make_unique<KeychainStore>());
    auto &settings = registry.add(std::make_unique<SettingsStore>(SettingsStore::userSettings(), secrets));
    // The service refused the sign-in (code 401): forget it so that the screens show signed out.
    registry.add(std::make_unique<ApiClient>(ApiClient::Service::fromProfile(Profile::builtIn()),
                                             DeviceIdentifierManager::initialize(), settings,
                                             [&settings] { settings.forgetToken(); }));
    auto &bridge = registry.add(std::make_unique<VpnBridge>());
    auto &translations = registry.add(std::make_unique<Translations>());

    auto &devices = DeviceIdentifierManager::initialize();
    auto &navigator = registry.add(std::make_unique<Navigator>());
    registry.add<UrlOpener>(std::make_unique<DesktopUrlOpener>());
    registry.add(std::make_unique<Links>(Profile::builtIn(), registry.get<UrlOpener>(), translations, devices, navigator,
                                         QGuiApplication::applicationVersion()));

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&translations, &Translations::localeChanged, &engine, &QQmlEngine::retranslate);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/app/Main.qml")));
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    MainWindow mainWindow(*window, bridge);
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    mainWindow.show();

    const int exitCode = QGuiApplication::exec();
    registry.clear();
    return exitCode;
}
