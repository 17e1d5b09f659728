/*
 * Runs a client against helper processes that outlive it: initTestCase starts the sandbox, web
 * server and tunnel service once, and the tests that need them each build a fresh client through
 * client(). That client's status events go to the shared list m_events, which waitForStatus polls.
 * The tests that reach Connected stop the tunnel and wait for Disconnected before they return, so
 * the next client meets a service at rest. Slot order matters: the ended-subscription test relies
 * on earlier connects.
 */
#include "SandboxProcess.h"
#include "TunnelFixture.h"
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "Delays.h"
#include "Registry.h"
#include "device/DeviceIdentifierManager.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "connection/ConnectionController.h"
#include "connection/TrafficMeter.h"
#include "tunnel/VpnBridge.h"

#include <QTest>

namespace {

// Looks the controller up at each call instead of keeping a reference, because every test builds
// its own client.
ConnectionController &connection()
{
    return Registry::instance().get<ConnectionController>();
}

} // namespace

/**
 * Connect and disconnect as the client's holders do it, against the real sandbox, the real
 * tunnel service and the sandbox's relays, with traffic through both local proxies.
 */
class TestE2eConnect : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    // The 65,536 bytes serve twice: as the page each proxied download must match, and as the least
    // growth in the download count per request.
    LoopbackWebServer m_web{QByteArray(64 * 1024, 'c')};
    // Declared after m_dir, so it is destroyed first, while the directory holding its socket still
    // exists.
    ChildProcess m_service;
    QList<StatusEvent> m_events;

    VpnEndpoint tunnelService() const { return {m_dir.filePath(QStringLiteral("vpn_plugin")), QString()}; }

    // The caller owns the client and must keep the pointer for the whole test.
    std::unique_ptr<ClientFixture> client()
    {
        auto fixture = std::make_unique<ClientFixture>(QStringLiteral("en_US"), m_sandbox.siteRoot(), tunnelService());
        Delays::setScale(1.0); // real processes take their real time
        // Without this, the previous client's last Disconnected could satisfy waitForStatus at
        // once.
        m_events.clear();
        fixture->recordStatusEvents(m_events);
        return fixture;
    }

    // Looks at the newest event only, so a status that is already last passes immediately. Clear
    // m_events first when a repeat of the same status is expected. Gives false after 15 s.
    bool waitForStatus(VpnStatus status)
    {
        return QTest::qWaitFor([&] { return !m_events.isEmpty() && m_events.last().status == status; }, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
        // The service must listen on the very path that client() hands to each fixture, so both
        // take it from tunnelService().
        error = m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", tunnelService().socketPath});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void connectingToFastCarriesTrafficUntilDisconnected()
    {
        auto fixture = client();
        const auto connected = await(connection().startConnection());
        QVERIFY2(connected.ok(), qPrintable(connected.error()));
        QVERIFY(waitForStatus(VpnStatus::Connected));
        QCOMPARE(m_events.first().status, VpnStatus::Connecting);

        const QString page = QStringLiteral("http://127.0.0.1:%1/page").arg(m_web.port());
        QCOMPARE(runCurl({"--socks5-hostname", "127.0.0.1:10801", page}).bodyIfOk(), m_web.body());
        QCOMPARE(runCurl({"-x", "http://127.0.0.1:10808", page}).bodyIfOk(), m_web.body());

        connection().stopTunnel();
        QVERIFY(waitForStatus(VpnStatus::Disconnected));
        // A disconnect that was asked for carries no error, unlike the relay's refusal tested
        // further down.
        QCOMPARE(m_events.last().error, std::nullopt);
        // FAST stays the selection: it stands for the best server at every connect.
        QVERIFY(Registry::instance().get<SelectedServerController>().selected().isAutomatic());
    }

    void theCountsFollowWhatTheProxiesCarry()
    {
        auto fixture = client();
        const auto connected = await(connection().startConnection());
        QVERIFY2(connected.ok(), qPrintable(connected.error()));
        QVERIFY(waitForStatus(VpnStatus::Connected));
        TrafficMeter &meter = Registry::instance().get<TrafficMeter>();
        QObject view;
        meter.watch(&view, true);
        QTRY_VERIFY(meter.history().counts().has_value());
        // A copy, since the meter's history moves on while the test runs. The service has carried
        // earlier tests' traffic too, so only differences from this reading are compared.
        const TrafficCounts before = *meter.history().counts();

        // A padded request head goes up whole through either proxy (CONNECT for the HTTP one).
        const QByteArray pad(16 * 1024, 'p');
        const QString page = QStringLiteral("http://127.0.0.1:%1/page").arg(m_web.port());
        qint64 sent = 0;
        qint64 received = 0;
        const QList<QStringList> proxies = {{"--socks5-hostname", "127.0.0.1:10801"}, {"--proxytunnel", "-x", "http://127.0.0.1:10808"}};
        // After both rounds sent is 2 x 16,384 = 32,768 and received is 2 x 65,536 = 131,072.
        // These are lower bounds, as request lines and other headers add to them.
        for (const QStringList &proxy : proxies) {
            QCOMPARE(runCurl(proxy + QStringList{"-H", QString::fromLatin1("X-Pad: " + pad), page}).bodyIfOk(), m_web.body());
            sent += pad.size();
            received += m_web.body().size();
        }

        const auto service = await(Registry::instance().get<VpnBridge>().getTraffic());
        QVERIFY(service.has_value());
        // Subtracting the readings makes sense only if both count from the same start.
        QCOMPARE(service->since, before.since);
        QVERIFY2(service->up - before.up >= sent, qPrintable(QString::number(service->up - before.up)));
        QVERIFY2(service->down - before.down >= received, qPrintable(QString::number(service->down - before.down)));
        // The client's own counts catch up at its next reading, and a rate showed the download.
        const auto clientCaughtUp = [&] {
            const auto &counts = meter.history().counts();
            // The counts may be absent, so they are tested before being read.
            return counts && counts->up - before.up >= sent && counts->down - before.down >= received;
        };
        QTRY_VERIFY(clientCaughtUp());
        QVERIFY(std::any_of(meter.history().rates().begin(), meter.history().rates().end(), [](const auto &rate) { return rate.down > 0; }));

        connection().stopTunnel();
        QVERIFY(waitForStatus(VpnStatus::Disconnected));
        // Polling ends some time after the status event, so this waits; the counts are then
        // checked just once.
        QTRY_VERIFY(!meter.polling());
        QVERIFY(!meter.history().counts());
    }

    void pickingAnotherServerWhileConnectedSwitchesAndSavesIt()
    {
        auto fixture = client();
        ServerController &servers = Registry::instance().get<ServerController>();
        // The list must be filled first, and the test needs at least two servers in it.
        QVERIFY(await(servers.refreshServers(1)).ok());
        const Address first = servers.servers().at(0).serverAddress;
        const Address second = servers.servers().at(1).serverAddress;

        const auto connected = await(connection().reconnect(first));
        QVERIFY2(connected.ok(), qPrintable(connected.error()));
        QVERIFY(waitForStatus(VpnStatus::Connected));
        // Makes first() below mean the first event of the switch, and keeps the old Connected from
        // ending the next wait early.
        m_events.clear();
        const auto switched = await(connection().reconnect(second));
        QVERIFY2(switched.ok(), qPrintable(switched.error()));
        QVERIFY(waitForStatus(VpnStatus::Connected));
        QCOMPARE(m_events.first().status, VpnStatus::Disconnected); // the running tunnel stopped first
        QCOMPARE(Registry::instance().get<SelectedServerController>().selected().ip, second.ip);
        connection().stopTunnel();
        QVERIFY(waitForStatus(VpnStatus::Disconnected));
    }

    void anEndedSubscriptionIsRefusedByTheRelay()
    {
        auto fixture = client();
        const auto uid = await(Registry::instance().get<DeviceIdentifierManager>().deviceIdentifier());
        QVERIFY(uid.ok());
        QVERIFY(m_sandbox.endSubscription(uid.value())); // the earlier connects gave it a trial

        m_events.clear();
        const auto connected = await(connection().startConnection());
        QVERIFY2(connected.ok(), qPrintable(connected.error())); // the service took the configuration
        // The refusal comes as a later status event, not as the result of startConnection.
        QVERIFY(waitForStatus(VpnStatus::Disconnected));
        QVERIFY2(m_events.last().error && m_events.last().error->contains("Server refused this device"),
                 qPrintable(m_events.last().error.value_or("(none)")));
    }

    void withoutTheServiceNothingIsStarted()
    {
        // The default fixture's service refuses every connection; its tunnel channel is scripted.
        ClientFixture fixture;
        const auto connected = await(connection().startConnection());
        QCOMPARE(connected.error(), QStringLiteral("Failed to get user information, please check your network"));
        // The failure must come before the tunnel is touched, so the scripted channel has seen no
        // start call.
        QVERIFY(!fixture.tunnelService.methods().contains(QStringLiteral("start")));
    }
};

// Qt Test runs the slots in the order they are declared, which the subscription test depends on.
QTEST_MAIN(TestE2eConnect)
#include "tst_e2e_connect.moc"
