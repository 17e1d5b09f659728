/*
 * Drives the client's connect path against a scripted HTTP service and a scripted tunnel service,
 * and checks what reaches the tunnel and what the user is told. Each test builds a Rig, whose
 * constructor uses up the answer to the start-up refresh, then queues further HTTP answers ahead
 * of the requests that consume them. The objects under test come from the process-wide Registry.
 * The tunnel side is scripted by method name through `answers`, status events are pushed with
 * sendEvent, and the recorded requests show which calls arrived and in what order.
 */
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "Registry.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerShortlist.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "connection/ConnectionController.h"
#include "device/SettingsStore.h"
#include "tunnel/VpnBridge.h"
#include "TunnelConfig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// Lets a connect get past its subscription check. Every start asks for this again, so a test that
// starts twice has to queue it twice.
const QByteArray subInfo = R"({"code":0,"data":{"id":"r","uid":"u","startTime":0,"expiryTime":4102444800000,"subscriptionStatus":true}})";
// Needed where no server has been selected: the connect then asks for the server list as its
// second request, after the subscription.
const QByteArray oneServer = R"({"code":0,"data":[{"ip":"127.0.9.1","port":8443,"name":"Oslo","countryCode":"NO","vip":false}]})";

/** The client with a scripted service (its start-up refresh answered) and a scripted tunnel service. */
struct Rig
{
    // The answer is queued before the client exists, because building the client sends the
    // refresh. Waiting for that request keeps later answers in step: without the wait, the refresh
    // could take an answer that a test had queued for its own connect. A timeout only warns, and
    // the test then goes on.
    Rig()
    {
        peer.enqueue(CannedAnswer::json(subInfo));
        client = std::make_unique<ClientFixture>(QStringLiteral("en_US"), peer.baseAddress());
        if (!QTest::qWaitFor([this] { return peer.requests().size() == 1; }, 2000))
            qWarning("The start-up refresh never reached the service");
    }

    ConnectionController &connection() const { return Registry::instance().get<ConnectionController>(); }
    ConnectSwitch &connectSwitch() const { return Registry::instance().get<ConnectSwitch>(); }
    FakeChannelServer &tunnel() const { return client->tunnelService; }

    // Declared before the client, so it is destroyed after it and the service outlives whoever
    // talks to it.
    ScriptedHttpPeer peer;
    std::unique_ptr<ClientFixture> client;
};

Address server(const QString &ip, int port)
{
    return Address{ip, port, QStringLiteral("Test"), QStringLiteral("NO"), false};
}

} // namespace

// QTest runs each slot once per row of the `_data` slot of the same name, and every run builds its
// own Rig, so queued answers and recorded requests start afresh.
class TestConnection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aStartCarriesTheSignedConfigurationOfTheSelection()
    {
        Rig rig;
        // With a server selected the connect needs no server list, so the single subscription
        // answer queued next is enough.
        Registry::instance().get<SelectedServerController>().selectServer(server(QStringLiteral("10.1.2.3"), 7));
        rig.peer.enqueue(CannedAnswer::json(subInfo));
        QVERIFY(await(rig.connection().startConnection()).ok());

        // A plain start goes straight to the tunnel service: unlike reconnect, it neither asks for
        // the status nor stops anything first.
        QCOMPARE(rig.tunnel().methods(), QStringList({"start"}));
        const auto config = TunnelConfig::fromText(rig.tunnel().requests[0].arguments.value("config").toString());
        QVERIFY2(config.ok(), qPrintable(config.error()));
        QCOMPARE(config->remoteIp, QStringLiteral("10.1.2.3"));
        // Ports travel as text in the configuration, so the number 7 comes back as "7".
        QCOMPARE(config->remotePort, QStringLiteral("7"));
        QCOMPARE(config->socksPort, QStringLiteral("10801"));
        QCOMPARE(config->httpPort, QStringLiteral("10808"));
    }

    // Each preference has three cases: unset, true and false. `sent` is the complete set of
    // arguments expected beside the configuration, so the first row also pins the defaults: system
    // proxy on, full device off, kill switch on.
    void everyStartCarriesTheTunnelPreferences_data()
    {
        // An invalid value leaves the preference unset.
        QTest::addColumn<QVariant>("systemProxy");
        QTest::addColumn<QVariant>("fullDevice");
        QTest::addColumn<QVariant>("killSwitch");
        QTest::addColumn<QJsonObject>("sent");
        QTest::addRow("nothing set")
            << QVariant() << QVariant() << QVariant()
            << QJsonObject{{"systemProxy", true}, {"fullDevice", false}, {"killSwitch", true}};
        QTest::addRow("full device, kill switch by default")
            << QVariant() << QVariant(true) << QVariant()
            << QJsonObject{{"systemProxy", true}, {"fullDevice", true}, {"killSwitch", true}};
        QTest::addRow("full device without kill switch or system proxy")
            << QVariant(false) << QVariant(true) << QVariant(false)
            << QJsonObject{{"systemProxy", false}, {"fullDevice", true}, {"killSwitch", false}};
        QTest::addRow("kill switch off, full device off")
            << QVariant(true) << QVariant(false) << QVariant(false)
            << QJsonObject{{"systemProxy", true}, {"fullDevice", false}, {"killSwitch", false}};
    }
    void everyStartCarriesTheTunnelPreferences()
    {
        QFETCH(QVariant, systemProxy);
        QFETCH(QVariant, fullDevice);
        QFETCH(QVariant, killSwitch);
        QFETCH(QJsonObject, sent);
        Rig rig;
        Registry::instance().get<SelectedServerController>().selectServer(server(QStringLiteral("10.1.2.3"), 7));
        SettingsStore &settings = Registry::instance().get<SettingsStore>();
        if (systemProxy.isValid())
            settings.setSystemProxyEnabled(systemProxy.toBool());
        if (fullDevice.isValid())
            settings.setFullDeviceEnabled(fullDevice.toBool());
        if (killSwitch.isValid())
            settings.setKillSwitchEnabled(killSwitch.toBool());
        // Works on a copy of the recorded arguments and takes out only the configuration.
        // Comparing the whole remaining object means that an additional or absent key fails the
        // test too. Index 0 is the first start, as startConnection sends nothing else to the
        // tunnel.
        const auto preferencesOf = [&rig](qsizetype request) {
            QJsonObject arguments = rig.tunnel().requests.at(request).arguments;
            arguments.remove(QStringLiteral("config"));
            return arguments;
        };
        rig.peer.enqueue(CannedAnswer::json(subInfo));
        QVERIFY(await(rig.connection().startConnection()).ok());
        QCOMPARE(preferencesOf(0), sent);

        // A change between two connects reaches the next start.
        settings.setFullDeviceEnabled(!sent.value("fullDevice").toBool());
        // Flipped only after the setting was written, because both lines derive the new value from
        // the old one. In the first row false becomes true in both places; the other order would
        // write false back to the settings.
        sent.insert(QStringLiteral("fullDevice"), !sent.value("fullDevice").toBool());
        rig.peer.enqueue(CannedAnswer::json(subInfo));
        QVERIFY(await(rig.connection().startConnection()).ok());
        QCOMPARE(preferencesOf(1), sent);
    }

    // `service` holds the HTTP answers in the order the connect asks for them. An empty
    // `startAnswer` means that the tunnel service does not refuse the start, and `tunnelSilent`
    // makes it leave the start unanswered.
    void failuresEndAsTheTextsTheUserSees_data()
    {
        QTest::addColumn<QList<CannedAnswer>>("service");
        QTest::addColumn<QString>("startAnswer");
        QTest::addColumn<bool>("tunnelSilent");
        QTest::addColumn<QString>("error");
        // The service's own "down" is not shown; a general text takes its place. Compare the
        // tunnel service's refusal below, which is passed on word for word.
        QTest::addRow("subscription unreachable")
            << QList<CannedAnswer>{CannedAnswer::json(R"({"code":9,"message":"down"})")} << QString() << false
            << "Failed to get user information, please check your network";
        // No server is selected in this test, so the connect has to fetch the list, and that
        // request gets the 404.
        QTest::addRow("no server even after a refresh")
            << QList<CannedAnswer>{CannedAnswer::json(subInfo), CannedAnswer::json("garbage", 404)} << QString() << false
            << "Failed to get server list, please check your network";
        QTest::addRow("the service refuses with its own words")
            << QList<CannedAnswer>{CannedAnswer::json(subInfo), CannedAnswer::json(oneServer)}
            << "Port 10801 is already in use" << false << "Port 10801 is already in use";
        QTest::addRow("the service never answers")
            << QList<CannedAnswer>{CannedAnswer::json(subInfo), CannedAnswer::json(oneServer)} << QString() << true
            << "conned failed: The tunnel service did not answer \"start\" in time";
    }
    void failuresEndAsTheTextsTheUserSees()
    {
        QFETCH(QList<CannedAnswer>, service);
        QFETCH(QString, startAnswer);
        QFETCH(bool, tunnelSilent);
        QFETCH(QString, error);
        Rig rig;
        for (const CannedAnswer &answer : service)
            rig.peer.enqueue(answer);
        if (!startAnswer.isEmpty())
            rig.tunnel().answers[QStringLiteral("start")] = FakeChannelServer::Answer::failing(startAnswer);
        // Set last, because the assignment above replaces the whole entry and would take an
        // earlier flag with it.
        rig.tunnel().answers[QStringLiteral("start")].silent = tunnelSilent;

        QCOMPARE(await(rig.connection().startConnection()).error(), error);
        // Only the first row has fewer than two answers, so this covers the connect that ends at
        // the subscription request.
        if (service.size() < 2)
            QVERIFY(rig.tunnel().requests.isEmpty()); // nothing reaches the tunnel service
    }

    void connectStopsARunningTunnelAndSavesTheNewServer()
    {
        Rig rig;
        // Status 2 is a tunnel that is up, which is what makes reconnect send a stop before its
        // start.
        rig.tunnel().answers[QStringLiteral("getStatus")] = FakeChannelServer::Answer::with(QJsonObject{{"status", 2}});
        QElapsedTimer sinceStop;
        connect(&rig.tunnel(), &FakeChannelServer::requestReceived, this, [&](const QString &method) {
            if (method == u"stop")
                sinceStop.start();
        });
        // Stays -1 if no start arrives, which fails the check below. The timer only runs from the
        // stop on, so the measured value is the time between the two requests.
        qint64 pause = -1;
        connect(&rig.tunnel(), &FakeChannelServer::requestReceived, this, [&](const QString &method) {
            if (method == u"start")
                pause = sinceStop.elapsed();
        });
        rig.peer.enqueue(CannedAnswer::json(subInfo));
        QVERIFY(await(rig.connection().reconnect(server(QStringLiteral("10.9.9.9"), 443))).ok());

        QCOMPARE(rig.tunnel().methods(), QStringList({"getStatus", "stop", "start"}));
        QVERIFY2(pause >= 2, qPrintable(QString::number(pause))); // 300 ms at the tests' time scale
        QCOMPARE(Registry::instance().get<SelectedServerController>().selected().ip, QStringLiteral("10.9.9.9"));

        // Once the tunnel is up there, the server is the latest one used.
        rig.tunnel().sendEvent({{QStringLiteral("status"), 2}});
        // The shortlist is filled by the status event and not by the start's answer, and the event
        // arrives asynchronously, so the check has to poll.
        QTRY_COMPARE(Registry::instance().get<ServerShortlist>().recent(), QStringList({"10.9.9.9:443"}));
    }

    void anUnexpectedFailureIsReportedAsAnException()
    {
        Rig rig;
        // Reconnect asks for the status first, so it fails there, before any HTTP request; that is
        // why no answer is queued.
        rig.tunnel().answers[QStringLiteral("getStatus")] = FakeChannelServer::Answer::failing(QStringLiteral("broken"));
        QCOMPARE(await(rig.connection().reconnect()).error(), QStringLiteral("exception: broken"));
    }

    void theSwitchTellsEachTransitionOnce()
    {
        Rig rig;
        ConnectSwitch &connectSwitch = rig.connectSwitch();
        QSignalSpy connected(&connectSwitch, &ConnectSwitch::connected);
        QSignalSpy dropped(&connectSwitch, &ConnectSwitch::dropped);
        QVERIFY(await(Registry::instance().get<VpnBridge>().getStatus()).ok()); // the channel is open

        // A null text leaves the `error` key out altogether, while an empty but non-null one would
        // still be sent as a key.
        const auto send = [&](int status, const QString &error = {}) {
            QJsonObject event{{QStringLiteral("status"), status}};
            if (!error.isNull())
                event.insert(QStringLiteral("error"), error);
            rig.tunnel().sendEvent(event);
        };
        send(1);
        send(2);
        send(2); // the same state again tells nothing
        QTRY_VERIFY(connectSwitch.isConnected());
        // The poll above ends as soon as the first status 2 is handled. The extra wait gives the
        // repeated one time to arrive; without it a second signal could go unnoticed.
        QTest::qWait(50);
        QCOMPARE(connected.size(), 1);
        // Nothing was selected, so the address told is the automatic one, whose name is "FAST".
        QCOMPARE(connected[0][0].value<Address>().displayName(), QStringLiteral("FAST"));
        // Two status 0 events follow each other and one signal is expected. Its text is that of
        // the second, which shows that the first, without an error, ended the connection silently,
        // and that an error is still told when the state is already disconnected.
        send(0, QString()); // the user's own stop: no error
        send(0, QStringLiteral("The relay went away"));
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0][0].toString(), QStringLiteral("The relay went away"));
        QCOMPARE(connectSwitch.state(), ConnectState::Disconnected);
    }

    void aFailedConnectIsToldByWhoeverTheCallerChose()
    {
        Rig rig;
        ConnectSwitch &connectSwitch = rig.connectSwitch();
        QSignalSpy failed(&connectSwitch, &ConnectSwitch::failed);
        rig.peer.enqueue(CannedAnswer::json(R"({"code":9,"message":"down"})"));
        // The argument is the state the press acts on: Disconnected begins a connect, while
        // Connecting, as in the keeper's test, ends one.
        connectSwitch.press(ConnectState::Disconnected);
        QCOMPARE(connectSwitch.state(), ConnectState::Connecting); // before any request
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed[0][0].toString(), QStringLiteral("Failed to get user information, please check your network"));
        // The state shown is read again from the service, which never started.
        QTRY_COMPARE(rig.tunnel().methods(), QStringList({"getStatus"}));
        QTRY_COMPARE(connectSwitch.state(), ConnectState::Disconnected);

        // A caller that tells the user itself gets the outcome and nobody else hears of it.
        rig.tunnel().answers[QStringLiteral("getStatus")] = FakeChannelServer::Answer::failing(QStringLiteral("broken"));
        // The failing status request ends the switch at its first step. With ToCaller the error
        // comes back in the outcome only, so `failed` must keep the one entry from the press
        // above.
        const auto switched = await(connectSwitch.switchTo(server(QStringLiteral("10.9.9.9"), 443),
                                                           ConnectSwitch::FailureReport::ToCaller));
        QCOMPARE(switched.error(), QStringLiteral("exception: broken"));
        // Leaves time for a stray signal; checking at once would pass even if one were on its way.
        QTest::qWait(50);
        QCOMPARE(failed.size(), 1);
    }

    /**
     * A tunnel that went away and will not come back: the keeper tries again quietly, a few
     * times, then says once that it gave up; a user's stop during the tries ends them.
     */
    void bringingATunnelBackEndsInOneWordOrAtTheUsersStop_data()
    {
        QTest::addColumn<bool>("userStops");
        QTest::addRow("every try fails") << false;
        QTest::addRow("the user stops after the first try") << true;
    }
    void bringingATunnelBackEndsInOneWordOrAtTheUsersStop()
    {
        QFETCH(bool, userStops);
        Rig rig;
        ConnectSwitch &connectSwitch = rig.connectSwitch();
        auto &keeper = Registry::instance().get<ConnectionKeeper>();
        Registry::instance().get<SelectedServerController>().selectServer(server(QStringLiteral("10.1.2.3"), 7));
        QSignalSpy dropped(&connectSwitch, &ConnectSwitch::dropped);
        QSignalSpy reconnected(&keeper, &ConnectionKeeper::reconnected);
        QSignalSpy gaveUp(&keeper, &ConnectionKeeper::gaveUp);
        QVERIFY(await(Registry::instance().get<VpnBridge>().getStatus()).ok()); // the channel is open
        rig.tunnel().sendEvent({{QStringLiteral("status"), 2}});
        QTRY_VERIFY(connectSwitch.isConnected());
        // The keeper is tested on a tunnel that was up and then lost with an error, so both events
        // are needed, and each is awaited before going on.
        rig.tunnel().sendEvent({{QStringLiteral("status"), 0}, {QStringLiteral("error"), QStringLiteral("Lost the relay")}});
        QTRY_COMPARE(dropped.size(), 1);

        // Each try's start is taken, and the relay is still unreachable.
        int starts = 0;
        // Plays the unreachable relay for every try. The next refresh's answer is queued before
        // the failure is sent, so it is in place when the keeper tries again. In the second row
        // the user's stop comes from within the first start, while that try is still under way.
        connect(&rig.tunnel(), &FakeChannelServer::requestReceived, this, [&](const QString &method) {
            if (method != QLatin1String("start"))
                return;
            ++starts;
            rig.peer.enqueue(CannedAnswer::json(subInfo)); // the next try's refresh
            rig.tunnel().sendEvent({{QStringLiteral("status"), 0}, {QStringLiteral("error"), QStringLiteral("Cannot reach the relay")}});
            if (userStops)
                connectSwitch.press(ConnectState::Connecting);
        });
        // Serves the first try only; the handler above queues an answer from each start for the
        // one that follows.
        rig.peer.enqueue(CannedAnswer::json(subInfo));
        keeper.check(ConnectionKeeper::Cause::NetworkChange);
        keeper.check(ConnectionKeeper::Cause::NetworkChange); // a burst is checked once
        QTRY_VERIFY(starts > 0);
        // The pauses lie between the tries, so there is one try more than there are pauses: three
        // pauses would make four tries.
        const int tries = int(ConnectionKeeper::pauses.size()) + 1;
        if (userStops) {
            QTest::qWait(1000); // longer than every pause of the tries, scaled
            QCOMPARE(starts, 1);
            QVERIFY(gaveUp.isEmpty());
        } else {
            QTRY_COMPARE(gaveUp.size(), 1);
            QCOMPARE(starts, tries);
            // The one final text carries the reason of the failed tries, not the "Lost the relay"
            // that began it all.
            QCOMPARE(gaveUp[0][0].toString(), QStringLiteral("Could not reconnect: Cannot reach the relay"));
        }
        QVERIFY(!keeper.isBringingBack());
        QVERIFY(reconnected.isEmpty());
        QCOMPARE(dropped.size(), 1); // the tries' failures are not told one by one
        QCOMPARE(connectSwitch.state(), ConnectState::Disconnected);

        // Once given up or stopped, the next network change brings nothing back.
        keeper.check(ConnectionKeeper::Cause::NetworkChange);
        QTest::qWait(100);
        // The count must stand still: one start after the user's stop, or the full number of tries
        // after giving up.
        QCOMPARE(starts, userStops ? 1 : tries);
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included at
// the end of that same file.
QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
