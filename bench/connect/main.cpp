// The time from a tap on the big button to "start" on the tunnel service's channel, with a warm
// catalogue and the real sandbox of the service on loopback, against one round trip to that
// service through the client's own request pipeline, measured in the same run, interleaved.
// The channel's far end is a recording stand-in: the bench ends where the tunnel service's work
// would begin.
#include "Median.h"
#include "SandboxProcess.h"
#include "account/SubscriptionController.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "servers/ServerController.h"
#include "support/Await.h"
#include "support/ClientFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int rounds = 15;
// What a tap may add to one round trip of the service.
constexpr double allowanceMs = 10;

double millisecondsOf(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e6;
}

/** A press and a release at `point`, delivered at once (QTest's clicks wait between their steps). */
void tap(QQuickWindow &window, QPointF point)
{
    const QPointF global = window.mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &release);
}

int run()
{
    SandboxProcess sandbox;
    QString error;
    if (!sandbox.start(&error)) {
        std::fprintf(stderr, "the sandbox did not start: %s\n", qPrintable(error));
        return 1;
    }
    ClientFixture client(QStringLiteral("en_US"), sandbox.siteRoot());
    Delays::setScale(1.0); // real time limits, as the client has them
    Registry &registry = Registry::instance();
    registry.get<SettingsStore>().setFirstUse(false);
    if (!client.showWindow() || !QTest::qWaitFor([&] { return client.text(QStringLiteral("connectLabel")) == QLatin1String("Waiting to connect"); }, 15000)) {
        std::fprintf(stderr, "the main screen did not come up\n");
        return 1;
    }
    ServerController &servers = registry.get<ServerController>();
    if (!await(servers.refreshServers(1)).ok() || !servers.hasServers()) {
        std::fprintf(stderr, "the catalogue did not load\n");
        return 1;
    }

    QElapsedTimer clock;
    double startedAt = -1;
    QObject::connect(&client.tunnelService, &FakeChannelServer::requestReceived, [&](const QString &method) {
        if (method == QLatin1String("start") && startedAt < 0)
            startedAt = millisecondsOf(clock);
    });
    std::vector<double> taps;
    std::vector<double> roundTrips;
    for (int round = 0; round < rounds; ++round) {
        clock.start();
        const bool refreshed = await(registry.get<SubscriptionController>().refreshSubscription()).ok();
        roundTrips.push_back(millisecondsOf(clock));
        if (!refreshed) {
            std::fprintf(stderr, "the service did not answer\n");
            return 1;
        }

        QQuickItem *button = client.item(QStringLiteral("connectPress"));
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        startedAt = -1;
        // An event loop of its own, not QTest::qWaitFor, which sleeps between its turns.
        QEventLoop waiting;
        QTimer::singleShot(10000, &waiting, &QEventLoop::quit);
        const auto started = QObject::connect(&client.tunnelService, &FakeChannelServer::requestReceived, &waiting, &QEventLoop::quit);
        clock.start();
        tap(*client.window, centre);
        waiting.exec();
        QObject::disconnect(started);
        if (startedAt < 0) {
            std::fprintf(stderr, "no start on the channel after a tap\n");
            return 1;
        }
        taps.push_back(startedAt);
        // The service reports the tunnel down: the button waits for the next tap.
        client.tunnelService.sendEvent({{QStringLiteral("status"), 0}});
        if (!QTest::qWaitFor([&] { return client.text(QStringLiteral("connectLabel")) == QLatin1String("Waiting to connect"); }, 5000)) {
            std::fprintf(stderr, "the button did not return to waiting\n");
            return 1;
        }
    }
    const double tap = median(taps);
    const double roundTrip = median(roundTrips);
    std::printf("%d interleaved rounds: medians (range)\n", rounds);
    std::printf("  tap to \"start\" on the channel: %.2f ms (%.2f-%.2f)\n", tap, *std::min_element(taps.begin(), taps.end()),
                *std::max_element(taps.begin(), taps.end()));
    std::printf("  one round trip to the service:  %.2f ms (%.2f-%.2f)\n", roundTrip,
                *std::min_element(roundTrips.begin(), roundTrips.end()), *std::max_element(roundTrips.begin(), roundTrips.end()));
    std::printf("goals\n");
    std::printf("  %-8s tap to start: %.2f ms (goal ≤ one round trip + %.0f ms = %.2f ms)\n",
                tap <= roundTrip + allowanceMs ? "met" : "not met", tap, allowanceMs, roundTrip + allowanceMs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    return run();
}
