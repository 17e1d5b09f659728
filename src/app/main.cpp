/*
 * Registers the client's parts, loads the QML window, runs the event loop and clears the registry
 * at the end.
 */
#include "app/ClientSetup.h"
#include "app/MainWindow.h"
#include "core/Registry.h"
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
    // Qt Quick Controls needs its style chosen before QML that imports it is loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    Registry &registry = Registry::instance();
    registerClient(registry, PlatformParts::system());

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    followLanguage(engine, registry.get<Translations>());
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tarnwick/app/Main.qml")));
    // A failed load leaves no root object, and a root that is no window casts to null; both end
    // with exit code 1.
    auto *window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;

    MainWindow mainWindow(*window, registry.get<VpnBridge>());
    // Queued, so the quit happens after the code that emitted the signal has returned.
    QObject::connect(&mainWindow, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    mainWindow.show();

    const int exitCode = QGuiApplication::exec();
    // Done while the application object still exists, which Qt objects may need in their
    // destructors.
    registry.clear();
    return exitCode;
}
