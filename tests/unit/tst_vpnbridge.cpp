/*
 * Runs the VPN bridge against an in-process fake service on a local socket and checks what callers
 * and event listeners get back. Each test scripts the server's answers by method name, builds a
 * bridge on the server's socket path, and awaits the bridge's coroutines while the event loop
 * serves both ends. The channel opens with the first request, so a test that has the server speak
 * first makes a call beforehand. Failures are compared as displayed text, which ties the
 * expectations to the locale of the Translations object given to the bridge.
 */
#include "support/Await.h"
#include "support/FakeChannelServer.h"
#include "Delays.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QTest>

namespace {
// The second member is the path of the service program, which the absent-service tests fill in. It
// stays empty here because the fake server is already listening on the socket.
VpnEndpoint endpointOf(const FakeChannelServer &server)
{
    return VpnEndpoint{server.socketPath(), QString()};
}
} // namespace

class TestVpnBridge : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. At a hundredth of the normal
    // delays, the tests that wait for a time limit finish quickly. The scale is shared by the
    // whole process, so cleanup() has to put it back.
    void init() { Delays::setScale(0.01); }
    void cleanup() { Delays::setScale(1.0); }

    void requestsReachTheServiceAndAnswersComeBack()
    {
        FakeChannelServer server;
        // On the wire a status is a number, and 2 decodes to Connected.
        server.answers[QStringLiteral("getStatus")] = FakeChannelServer::Answer::with(QJsonObject{{QStringLiteral("status"), 2}});
        VpnBridge bridge(endpointOf(server), m_texts);

        QVERIFY(await(bridge.start(QStringLiteral("socks_port: \"10801\"\n"))).started);
        const auto status = await(bridge.getStatus());
        QVERIFY(status.ok());
        QCOMPARE(status->status, VpnStatus::Connected);
        QVERIFY(await(bridge.stop()).ok());

        // The server records requests in order of arrival. The exact list also proves that the
        // bridge sends nothing of its own accord, such as an extra status query.
        QCOMPARE(server.methods(), QStringList({"start", "getStatus", "stop"}));
        // The configuration must arrive unchanged, including its quotes and final newline.
        QCOMPARE(server.requests[0].arguments.value("config").toString(), QStringLiteral("socks_port: \"10801\"\n"));
    }

    void aServiceErrorBecomesTheCallersText()
    {
        FakeChannelServer server;
        server.answers[QStringLiteral("start")] = FakeChannelServer::Answer::failing(QStringLiteral("Port 10801 is already in use"));
        VpnBridge bridge(endpointOf(server), m_texts);
        const StartResult started = await(bridge.start(QStringLiteral("x")));
        QVERIFY(!started.started);
        // This flag separates a refusal by the service itself from a lost channel, which also
        // fills error but leaves the flag false.
        QVERIFY(started.refusedByService);
        QCOMPARE(started.error, QStringLiteral("Port 10801 is already in use"));
    }

    void aSilentServiceFailsTheCallerAtTheTimeLimit()
    {
        FakeChannelServer server;
        // A silent answer means that the request arrives and no reply follows, so only the
        // bridge's own time limit can end the wait.
        server.answers[QStringLiteral("stop")].silent = true;
        VpnBridge bridge(endpointOf(server), m_texts);
        const auto stopped = await(bridge.stop());
        QVERIFY(!stopped.ok());
        QVERIFY2(stopped.error().contains("did not answer"), qPrintable(stopped.error()));
        // The channel stays usable after a request gave up.
        server.answers[QStringLiteral("stop")].silent = false;
        // The same bridge is used again: giving up on one request must not leave behind state that
        // blocks the next.
        QVERIFY(await(bridge.stop()).ok());
    }

    void statusEventsAreDecodedAndBadOnesDropped()
    {
        FakeChannelServer server;
        VpnBridge bridge(endpointOf(server), m_texts);
        QSignalSpy events(&bridge, &VpnBridge::statusEvent);
        // This call opens the channel. Without it the server would have no client to send the
        // events to.
        QVERIFY(await(bridge.getStatus()).ok());

        // Of the five events two are valid, 1 and 0. The others carry a number outside the known
        // statuses (7), no status at all, and a fraction (1.5) that must not be rounded to a valid
        // status.
        server.sendEvent({{QStringLiteral("status"), 1}});
        server.sendEvent({{QStringLiteral("status"), 7}});
        server.sendEvent({{QStringLiteral("error"), QStringLiteral("no status")}});
        server.sendEvent({{QStringLiteral("status"), 1.5}});
        server.sendEvent({{QStringLiteral("status"), 0}, {QStringLiteral("error"), QStringLiteral("Server refused this device")}});
        // A valid event comes last on purpose: once it has arrived, the bad ones sent before it
        // have been handled too. One that slipped through would take the second place and fail the
        // comparisons below.
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events[0][0].value<StatusEvent>(), (StatusEvent{VpnStatus::Connecting, std::nullopt}));
        QCOMPARE(events[1][0].value<StatusEvent>(), (StatusEvent{VpnStatus::Disconnected, QStringLiteral("Server refused this device")}));
        QCOMPARE(events[1][0].value<StatusEvent>().toString(),
                 QStringLiteral("StatusEvent{status: VpnStatus.disconnected, error: Server refused this device}"));
    }

    void aDroppedChannelTellsListenersAndFailsWaitingCalls()
    {
        FakeChannelServer server;
        server.answers[QStringLiteral("start")].silent = true;
        VpnBridge bridge(endpointOf(server), m_texts);
        QSignalSpy events(&bridge, &VpnBridge::statusEvent);
        // The task is kept, not awaited, so that the call is still pending when the channel drops.
        auto start = bridge.start(QStringLiteral("x"));
        // The request must have reached the server before the clients are dropped, otherwise the
        // test would cover a failed connection and not a waiting call.
        QTRY_COMPARE(server.requests.size(), 1);
        server.dropClients();
        // A QCoro task can be moved but not copied, hence the move into await().
        const StartResult started = await(std::move(start));
        QCOMPARE(started.error, QStringLiteral("Tunnel service stopped"));
        QVERIFY(!started.refusedByService);
        // One drop has two effects: the waiting call fails, and listeners hear a Disconnected
        // event with the same text.
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events[0][0].value<StatusEvent>(), (StatusEvent{VpnStatus::Disconnected, QStringLiteral("Tunnel service stopped")}));
        // The next request opens the channel again.
        server.answers[QStringLiteral("start")].silent = false;
        QVERIFY(await(bridge.start(QStringLiteral("x"))).started);
    }

    void aMalformedOrOversizedMessageClosesTheChannel_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("not json") << QByteArray("{nope\n");
        // This row has no newline, so the bridge has to act on the size alone, without waiting for
        // the message to end.
        QTest::addRow("oversized") << QByteArray(ChannelMessage::maxMessageBytes + 10, 'x');
    }
    void aMalformedOrOversizedMessageClosesTheChannel()
    {
        QFETCH(QByteArray, bytes);
        FakeChannelServer server;
        VpnBridge bridge(endpointOf(server), m_texts);
        QSignalSpy events(&bridge, &VpnBridge::statusEvent);
        // The successful call shows that the channel was open and working, so the Disconnected
        // event below can only come from the bytes sent next.
        QVERIFY(await(bridge.getStatus()).ok());
        server.sendRaw(bytes);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events[0][0].value<StatusEvent>().status, VpnStatus::Disconnected);
    }

    void anAbsentServiceFailsWithAClearText_data()
    {
        QTest::addColumn<QString>("servicePath");
        QTest::addColumn<QString>("error");
        QTest::addRow("not installed") << "/nonexistent/tarnwick-tunneld" << "The tunnel service is not installed";
        // /bin/true exists and starts, but exits without ever creating the socket. That separates
        // a service that cannot be found from one that does not come up.
        QTest::addRow("never opens its channel") << "/bin/true" << "The tunnel service did not start";
    }
    void anAbsentServiceFailsWithAClearText()
    {
        QFETCH(QString, servicePath);
        QFETCH(QString, error);
        // A fresh directory guarantees that no socket exists at the path, so the bridge has to
        // turn to the service program.
        QTemporaryDir dir;
        VpnBridge bridge({dir.filePath(QStringLiteral("vpn_plugin")), servicePath}, m_texts);
        QCOMPARE(await(bridge.getStatus()).error(), error);
    }

    void theFailuresSpeakTheLanguageOfTheMoment_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("notInstalled");
        QTest::addColumn<QString>("stopped");
        QTest::addRow("French") << "fr_FR" << QString::fromUtf8("Le service de tunnel n'est pas installé")
                                << QString::fromUtf8("Service de tunnel arrêté");
        QTest::addRow("Arabic") << "ar_EG" << QString::fromUtf8("خدمة النفق غير مثبتة") << QString::fromUtf8("توقفت خدمة النفق");
    }
    void theFailuresSpeakTheLanguageOfTheMoment()
    {
        QFETCH(QString, locale);
        QFETCH(QString, notInstalled);
        QFETCH(QString, stopped);
        // A separate catalogue is used because its locale changes below; changing m_texts would
        // carry over into the other tests.
        Translations texts{QLocale(QStringLiteral("en_US"))};
        QTemporaryDir dir;
        // The bridge is built while the locale is still English. It passes only if it looks up its
        // texts when the failure happens, not at construction.
        VpnBridge absent({dir.filePath(QStringLiteral("vpn_plugin")), QStringLiteral("/nonexistent/tarnwick-tunneld")}, texts);
        texts.setLocale(QLocale(locale)); // the system's language changed while the client ran
        QCOMPARE(await(absent.getStatus()).error(), notInstalled);

        // The second half covers the other failure, a channel lost during a call, whose text comes
        // from the same catalogue.
        FakeChannelServer server;
        server.answers[QStringLiteral("start")].silent = true;
        VpnBridge bridge(endpointOf(server), texts);
        auto start = bridge.start(QStringLiteral("x"));
        QTRY_COMPARE(server.requests.size(), 1);
        server.dropClients();
        QCOMPARE(await(std::move(start)).error, stopped);
    }

    void textForms()
    {
        QCOMPARE(toString(VpnStatus::Connected), QStringLiteral("VpnStatus.connected"));
        QCOMPARE(toString(ConnectState::Connecting), QStringLiteral("ConnectState.connecting"));
    }
};

QTEST_GUILESS_MAIN(TestVpnBridge)
#include "tst_vpnbridge.moc"
