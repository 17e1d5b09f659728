// Renders each screen of the client, in English, French and Arabic, to PNG files: the pictures the
// README shows and reviewers compare with the screens' descriptions. With --dark, the same screens
// in the dark scheme, each file named "...-dark.png".

#include "SandboxProcess.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "servers/ServerController.h"
#include "servers/ServerShortlist.h"
#include "navigation/Navigator.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "connection/ConnectionController.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

namespace {

// Set once in main before anything is drawn; save reads it for each picture.
bool darkScheme = false;

// Takes the path by value because the dark scheme renames it. A write that fails is only logged,
// so the remaining pictures are still made.
void save(QQuickWindow *window, QString path)
{
    // The desktop turns dark while the screen is up, as a user would see it change.
    if (darkScheme) {
        // The static_cast is unchecked: it needs the registered ColorSchemeSource to be a
        // FixedColorScheme. Later pictures of the same window set dark again, which changes
        // nothing.
        static_cast<FixedColorScheme &>(Registry::instance().get<ColorSchemeSource>()).setDark(true);
        // "en_US-main.png" becomes "en_US-main-dark.png", so a dark run leaves the light pictures
        // in place.
        path.replace(QStringLiteral(".png"), QStringLiteral("-dark.png"));
    }
    // qWait keeps the event loop running, so timers and events sent just before the call take
    // effect during these 1.3 s. Callers rely on that and add no wait of their own after most
    // steps.
    QTest::qWait(1300); // let slide-ins and fades end
    if (!window->grabWindow().save(path))
        qWarning("Could not write %s", qPrintable(path));
    else
        qInfo("%s", qPrintable(path));
}

// Each block builds its own ClientFixture and drops it at the closing brace, so no settings or
// connection state pass from one group of pictures to the next. Within a block the order matters:
// each picture starts from the state the one before it left.
void renderScreens(const QString &locale, const QString &outputDir, const QUrl &service)
{
    // With "docs/screenshots" and "fr_FR" this gives "docs/screenshots/fr_FR-", to which each call
    // adds its own file name.
    const QString prefix = QDir(outputDir).filePath(locale + QLatin1Char('-'));
    {
        // First use is left as it is here, which brings up the consent. The blocks below switch it
        // off before showWindow to get past that screen.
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
        // Nothing waits for the main screen here: the picture shows start-up as it stands after
        // the 1.3 s in save.
        save(window, prefix + "loading.png");
    }
    {
        ClientFixture client(locale, service, std::nullopt, true);
        Delays::setScale(1.0);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QQuickWindow *window = client.showWindow();
        // Returns as soon as servers are there. After 15 s without them the run goes on with a
        // warning, and the pictures show whatever the client has.
        if (!QTest::qWaitFor([] { return Registry::instance().get<ServerController>().hasServers(); }, 15000))
            qWarning("The sandbox's servers did not arrive");
        client.settle();
        save(window, prefix + "main.png");
        // Connected on a desktop whose proxy settings the service cannot set.
        Q_EMIT Registry::instance().get<ConnectionController>().systemProxyNotSet();
        save(window, prefix + "system-proxy-hint.png");
        // Takes the hint away again, so that it does not cover the connected pictures.
        Registry::instance().get<Navigator>().closeScreen();
        // The connected button (its label stops wherever the bounce was), with uneven traffic
        // under the time left, and its seconds so far in the traffic screen's graph.
        client.tunnelService.sendEvent({{"status", 2}});
        // 25 minutes back, or 1,500,000 ms. It is computed once and stays fixed, so the connection
        // ages normally while the pictures are taken.
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - 25 * 60 * 1000;
        // Starting totals in bytes. Both products are computed as int before they widen: 730 MiB
        // is 765,460,480, well under the int limit of 2,147,483,647.
        qint64 up = 48 * 1024 * 1024;
        qint64 down = 730 * 1024 * 1024;
        int second = 0;
        // Declared after client, so it is destroyed first and cannot fire into a tunnelService
        // that is gone. The same order keeps the variables captured by step alive for as long as
        // the timer.
        QTimer flow;
        // Adds one second of traffic to the running totals and replaces the getTraffic answer with
        // them. Upload grows by 20,000, 35,000, 50,000 and starts over; download by 300,000,
        // 820,000, 1,340,000, 560,000, 1,080,000, since second * 7 % 5 runs 0, 2, 4, 1, 3. The
        // totals never fall.
        const auto step = [&] {
            up += 20000 + 15000 * (second % 3);
            down += 300000 + 260000 * (second * 7 % 5);
            ++second;
            client.tunnelService.answers[QStringLiteral("getTraffic")] =
                FakeChannelServer::Answer::with(QJsonObject{{"up", up}, {"down", down}, {"since", since}});
        };
        // Puts the first answer in place now instead of a second later, at the timer's first tick.
        step();
        QObject::connect(&flow, &QTimer::timeout, step);
        flow.start(1000);
        // About ten ticks pass here, and the timer keeps running through the next two pictures, so
        // the traffic graph has a history to draw.
        QTest::qWait(10000);
        save(window, prefix + "main-connected.png");
        Registry::instance().get<Navigator>().open(Navigator::Screen::Traffic, Navigator::Transition::SlideFromRight, 500);
        save(window, prefix + "traffic.png");
        // Stopped before the status changes, so the totals no longer rise once the client leaves
        // the connected state.
        flow.stop();
        Registry::instance().get<Navigator>().closeScreen();
        client.tunnelService.sendEvent({{"status", 1}});
        save(window, prefix + "main-connecting.png");
        // Opened while the status is still 1. The screen stays open for the next three pictures
        // and goes away with the fixture.
        Registry::instance().get<Navigator>().open(Navigator::Screen::Location, Navigator::Transition::SlideFromBottom, 500);
        save(window, prefix + "location.png");
        // London starred: pinned under FAST; then a search that finds both London servers.
        const QList<PingInfo> &catalogue = Registry::instance().get<ServerController>().servers();
        // Stops at the first server whose name is exactly "London". The iterator points into the
        // controller's own list, so no event loop may run between this search and its use below,
        // as the list could change.
        const auto london = std::find_if(catalogue.begin(), catalogue.end(), [](const PingInfo &server) {
            return server.serverAddress.displayName() == u"London";
        });
        // Without a match there is nothing to dereference: the star is skipped and the picture is
        // still taken.
        if (london != catalogue.end())
            Registry::instance().get<ServerShortlist>().toggleFavourite(london->serverAddress);
        save(window, prefix + "location-favourite.png");
        // The click puts the keyboard in the field, where the typed letters then go.
        client.click(QStringLiteral("searchField"));
        client.type(QStringLiteral("lon"));
        save(window, prefix + "location-search.png");
    }
    {
        // Connected with the whole device, then that tunnel dropped and the kill switch holds.
        ClientFixture client(locale, service);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QQuickWindow *window = client.showWindow();
        if (!QTest::qWaitFor([] { return Registry::instance().get<ServerController>().hasServers(); }, 15000))
            qWarning("The sandbox's servers did not arrive");
        client.settle();
        // The wait inside save lets this state take hold before the next event ends it, so the
        // blocked picture is reached from a full-device connection.
        client.tunnelService.sendEvent({{"status", 2}, {"fullDevice", true}});
        save(window, prefix + "main-full-device.png");
        client.tunnelService.sendEvent({{"status", 0}, {"blocking", true}});
        save(window, prefix + "main-blocked.png");
    }
    {
        ClientFixture client(locale);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QQuickWindow *window = client.showWindow(QSize(800, 1200));
        QTest::qWait(300);
        save(window, prefix + "main-tall.png");
    }
    // Same height, two widths, a new client for each: "assistant-800.png" and "assistant-500.png".
    // Only the wide window goes on to the dialog.
    for (const int width : {800, 500}) {
        ClientFixture client(locale, service);
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QQuickWindow *window = client.showWindow(QSize(width, 640));
        QTest::qWait(300);
        Registry::instance().get<Navigator>().open(Navigator::Screen::Assistant, Navigator::Transition::Fade, 500);
        save(window, prefix + QStringLiteral("assistant-%1.png").arg(width));
        if (width == 800) {
            Delays::setScale(1.0); // the flow's lines come at their real pace
            client.click(QStringLiteral("option4"));
            // With the 1.3 s in save, the picture comes about 2.8 s after the click.
            QTest::qWait(1500); // a few lines in
            save(window, prefix + "assistant-dialog.png");
        }
    }
}

/** Runs the event loop until the condition holds (at most 5 s); says so when it never did. */
template<typename Condition>
void waitUntil(Condition condition, const char *what)
{
    // A condition that already holds costs no time. It may be evaluated many times, so one that
    // acts, such as a click, must return true once it has succeeded.
    if (!QTest::qWaitFor(condition, 5000))
        qWarning("Gave up waiting for %s", what);
}

/** The window on the main screen with `screen` opened over it, its opening slide finished. */
QQuickWindow *openOver(ClientFixture &client, Navigator::Screen screen)
{
    // Has to precede showWindow, or the consent would come up and the wait for the main screen
    // would run out.
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    QQuickWindow *window = client.showWindow();
    Navigator &navigator = Registry::instance().get<Navigator>();
    // Opening the screen only after this puts it over the main screen and not over start-up.
    waitUntil([&] { return navigator.topScreen() == Navigator::Screen::Main; }, "the main screen");
    navigator.openScreen(screen, Navigator::Transition::SlideFromRight, std::chrono::milliseconds(0));
    waitUntil([&] { return navigator.topScreen() == screen; }, "the screen");
    return window;
}

// Wraps the data in the service's success envelope. The text goes in unquoted and unescaped, so it
// must be valid JSON itself: "true" gives {"code":0,"message":"","data":true}.
QByteArray serviceAnswer(const QByteArray &data)
{
    return "{\"code\":0,\"message\":\"\",\"data\":" + data + "}";
}

// What the service answers at start-up: this device's own subscription.
const QByteArray subInfo = serviceAnswer(
    R"({"id":"s1","uid":"u","startTime":1780000000000,"expiryTime":1790000000000,"subscriptionStatus":true})");

// Uses scripted answers where a picture needs an account, so the name, devices and dates are the
// same on each run. The other blocks give the client no service address.
void renderAccountScreens(const QString &locale, const QString &outputDir)
{
    const QString prefix = QDir(outputDir).filePath(locale + QLatin1Char('-'));
    {
        ClientFixture client(locale);
        save(openOver(client, Navigator::Screen::UserCenter), prefix + "usercenter-signed-out.png");
    }
    {
        // Declared before the client, which needs its address and must not outlive it. The answers
        // are set before the client starts, so even its first requests find them.
        ScriptedHttpPeer service;
        service.answerPath("/v2/subscription/getSubInfo", CannedAnswer::json(subInfo));
        // Three devices cover different rows: one subscribed, one not, and one without a name.
        service.answerPath("/v2/account/getUserProfile", CannedAnswer::json(serviceAnswer(
            R"({"id":"a1","email":"pat.lee@example.com","name":"Pat","subStatus":true,"expiryTime":1793952300000,)"
            R"("subscriptionList":[{"id":"d1","uid":"u1","name":"Windows","startTime":0,"expiryTime":1793952300000,"subscriptionStatus":true},)"
            R"({"id":"d2","uid":"u2","name":"MacBook Pro","startTime":0,"expiryTime":1793952300000,"subscriptionStatus":false},)"
            R"({"id":"d3","uid":"u3","startTime":0,"expiryTime":1793952300000,"subscriptionStatus":false}]})")));
        ClientFixture client(locale, service.baseAddress());
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        waitUntil([&] { return client.item(QStringLiteral("signedInCard")) != nullptr; }, "signedInCard");
        save(window, prefix + "usercenter-signed-in.png");
    }
    {
        ScriptedHttpPeer service;
        service.answerPath("/v2/subscription/getSubInfo", CannedAnswer::json(subInfo));
        // The 401 keeps the page signed out, so signedOutCard is there to click, while sendCode
        // still succeeds and leads on to the code boxes.
        service.answerPath("/v2/account/getUserProfile", CannedAnswer::json(R"({"code":401,"message":"Please sign in again","data":null})"));
        service.answerPath("/v2/account/sendCode", CannedAnswer::json(serviceAnswer("true")));
        ClientFixture client(locale, service.baseAddress());
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        Delays::setScale(1.0); // the resend countdown at its real pace
        client.click(QStringLiteral("signedOutCard"));
        waitUntil([&] { return client.item(QStringLiteral("emailField")) != nullptr; }, "emailField");
        client.click(QStringLiteral("emailField"));
        client.type(QStringLiteral("pat.lee@example.com"));
        save(window, prefix + "signin-email.png");
        client.click(QStringLiteral("continueButton"));
        waitUntil([&] { return client.item(QStringLiteral("codeBox0")) != nullptr; }, "codeBox0");
        // Typed without a click, so it relies on the code boxes taking the keyboard themselves.
        client.type(QStringLiteral("418"));
        save(window, prefix + "signin-code.png");
    }
    {
        // The settings card, scrolled into view, with full-device mode on.
        ClientFixture client(locale);
        Registry::instance().get<SettingsStore>().setFullDeviceEnabled(true);
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        waitUntil([&] { return client.item(QStringLiteral("settingsCard")) != nullptr; }, "settingsCard");
        QQuickItem *scroll = client.item(QStringLiteral("userCenterScroll"));
        // Scrolls to the very end: content 1500 high in a view of 600 gives a contentY of 900.
        scroll->setProperty("contentY", scroll->property("contentHeight").toReal() - scroll->height());
        save(window, prefix + "usercenter-settings.png");
    }
    {
        ClientFixture client(locale);
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        client.click(QStringLiteral("deleteAccountLink"));
        save(window, prefix + "usercenter-delete.png");
    }
    {
        ClientFixture client(locale);
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        // The click is itself the condition: it is tried again until it succeeds, then not
        // repeated.
        waitUntil([&] { return client.click(QStringLiteral("copyDiagnosticsButton")); }, "copyDiagnosticsButton");
        waitUntil([&] { return client.item(QStringLiteral("toastBar")) != nullptr; }, "toastBar");
        save(window, prefix + "usercenter-diagnostics-copied.png");
    }
    {
        ClientFixture client(locale);
        QQuickWindow *window = openOver(client, Navigator::Screen::UserCenter);
        client.click(QStringLiteral("mailButton"));
        waitUntil([&] { return client.item(QStringLiteral("secondButton")) != nullptr; }, "the diagnostics question");
        save(window, prefix + "feedback-diagnostics.png");
    }
    {
        ClientFixture client(locale);
        QQuickWindow *window = openOver(client, Navigator::Screen::Subscription);
        save(window, prefix + "subscription.png");
        // Closes the notice, so the picture with it has to be taken first.
        client.click(QStringLiteral("noticeButton"));
        save(window, prefix + "subscription-cards.png");
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // removeAll returns how many it removed, so the option may stand before or after the folder:
    // "--dark out" and "out --dark" both leave "out".
    darkScheme = arguments.removeAll(QStringLiteral("--dark")) > 0;
    const QString outputDir = arguments.isEmpty() ? QStringLiteral("docs/screenshots") : arguments.constFirst();
    QDir().mkpath(outputDir);
    // The screens show the local sandbox's servers and subscription.
    SandboxProcess sandbox;
    QString error;
    // qFatal ends the program, so no picture is made without the sandbox.
    if (!sandbox.start(&error))
        qFatal("The sandbox did not start: %s", qPrintable(error));
    // One sandbox serves all three languages and runs until main returns.
    for (const QString &locale : {QStringLiteral("en_US"), QStringLiteral("fr_FR"), QStringLiteral("ar_SA")})
    {
        renderScreens(locale, outputDir, sandbox.siteRoot());
        renderAccountScreens(locale, outputDir);
    }
    return 0;
}
