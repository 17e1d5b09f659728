/*
 * Starts the client: process-wide settings first, then the claim to be the user's only instance,
 * then the registry, the QML window and the desktop parts, and last the event loop. The order
 * matters, since a second start has to end before it touches the log or builds a window. The
 * window, the instance and the tray know nothing of each other here and are joined by signals.
 * Startup failures return 1, a handed-over start returns 0.
 */
#include "app/ClientSetup.h"
#include "app/MainWindow.h"
#include "app/PacedAnimationDriver.h"
#include "app/SceneGraphBackend.h"
#include "BrokenPipes.h"
#include "LogCategories.h"
#include "Registry.h"
#include "desktop/DesktopPresence.h"
#include "desktop/SingleInstance.h"
#include "desktop/TrayIcon.h"
#include "connection/ConnectionKeeper.h"
#include "diagnostics/LogRecorder.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQuickStyle>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(TarnwickPlugin)

int main(int argc, char *argv[])
{
    ignoreBrokenPipes();
    // Widgets for the tray icon's menu; the window itself is Qt Quick.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwick VPN"));
    QApplication::setApplicationVersion(QStringLiteral(TARNWICK_VERSION));
    QApplication::setOrganizationName(QStringLiteral("Tarnwick"));
    QApplication::setDesktopFileName(QStringLiteral("com.tarnwick.vpn"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/tarnwick/icons/com.tarnwick.vpn.svg")));
    // The style has to be set before any QML that uses Qt Quick Controls is loaded; later calls
    // have no effect.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // A second start brings the running client's window to the front and ends here.
    const auto instancePath = SingleInstance::userPath();
    if (!instancePath) {
        qCCritical(lcApp).noquote() << instancePath.error();
        return 1;
    }
    SingleInstance instance(instancePath.value());
    QString claimError;
    switch (instance.claim(&claimError)) {
    case SingleInstance::Claim::HandedOver:
        qCInfo(lcApp, "Tarnwick VPN is already running; its window was brought to the front");
        return 0;
    case SingleInstance::Claim::Failed:
        qCCritical(lcApp).noquote() << claimError;
        return 1;
    case SingleInstance::Claim::First:
        break;
    }
    // Only the client that stays keeps the log: a second start would write over its rotation.
    LogRecorder::start(LogRecorder::defaultFolder());

    // Drawn by the processor, the decorations move at a pace that looks the same for far less work.
    PacedAnimationDriver pacedAnimations(std::chrono::milliseconds(1000 / 30));
    // The scene graph backend can only be chosen before the first Quick window exists, so this
    // stays ahead of the engine. The driver's step is 1000 / 30 in whole numbers, 33 ms.
    if (SceneGraphBackend::chooseForThisMachine())
        pacedAnimations.install();
    Registry &registry = Registry::instance();
    registerClient(registry, PlatformParts::system());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    followLanguage(engine, registry.get<Translations>());
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/app/Main.qml")));
    // A failed load leaves no root objects, and a root that is not a window casts to null; both
    // end the start.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    MainWindow mainWindow(*window, registry.get<VpnBridge>());
    // Queued, so the code that emits closed has returned before the application quits.
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &SingleInstance::activationRequested, &mainWindow, &MainWindow::bringToFront);
    DesktopPresence desktop(registry);
    QObject::connect(&desktop.tray(), &TrayIcon::openRequested, &mainWindow, &MainWindow::bringToFront);
    QObject::connect(&desktop.tray(), &TrayIcon::quitRequested, &mainWindow, &MainWindow::close);
    mainWindow.show();
    // Runs after the notices and the tray are connected, so they hear how this attempt turns out.
    registry.get<ConnectionKeeper>().connectAtStart();

    const int exitCode = QApplication::exec();
    registry.clear();
    return exitCode;
}
