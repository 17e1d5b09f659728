// Renders each screen of the client, in English and in French, to PNG files: the pictures the
// README shows and reviewers compare with the screens' descriptions.

#include "SandboxProcess.h"
#include "support/ClientFixture.h"
#include "servers/ServerController.h"
#include "app/Navigator.h"
#include "core/Delays.h"
#include "core/Registry.h"
#include "device/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

namespace {

void save(QQuickWindow *window, const QString &path)
{
    QTest::qWait(1300); // let slide-ins and fades end
    if (!window->grabWindow().save(path))
        qWarning("Could not write %s", qPrintable(path));
    else
        qInfo("%s", qPrintable(path));
}

void renderScreens(const QString &locale, const QString &outputDir, const QUrl &service)
{
    const QString prefix = QDir(outputDir).filePath(locale + QLatin1Char('-'));
    {
        ClientFixture client(locale);
        QQuickWindow *window = client.showWindow();
        QTest::qWait(200);
        save(window, prefix + "consent.png");
    }
    {
        ClientFixture client(locale);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        Delays::setScale(1.0); // the labels step at their real pace
        QQuickWindow *window = client.showWindow();
        save(window, prefix + "loading.png");
    }
    {
        ClientFixture client(locale, service, std::nullopt, true);
        Delays::setScale(1.0);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QQuickWindow *window = client.showWindow();
        if (!QTest::qWaitFor([] { return Registry::instance().get<ServerController>().hasServers(); }, 15000))
            qWarning("The sandbox's servers did not arrive");
        client.settle();
        save(window, prefix + "main.png");
        Registry::instance().get<Navigator>().open(QStringLiteral("location"), Navigator::Transition::SlideFromBottom, 500);
        save(window, prefix + "location.png");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(outputDir);
    // The screens show the local sandbox's servers and subscription.
    SandboxProcess sandbox;
    QString error;
    if (!sandbox.start(&error))
        qFatal("The sandbox did not start: %s", qPrintable(error));
    for (const QString &locale : {QStringLiteral("en_US"), QStringLiteral("fr_FR")})
        renderScreens(locale, outputDir, sandbox.siteRoot());
    return 0;
}
