/*
 * Runs the sandbox, a tunnel service process and the client's VpnBridge together and sends real
 * traffic through a relay that the sandbox hosts. Control goes from the test over the bridge's
 * socket to the service; status events come back through a signal into m_events, which is handed
 * to startAndSettle(). One signed configuration is started three times while the device's time
 * changes from none to a trial to ended, so the sandbox's record alone decides the outcome.
 */
#include "SandboxProcess.h"
#include "SandboxClient.h"
#include "TunnelFixture.h"
#include "TunnelConfig.h"
#include "UdpEcho.h"
#include "support/Await.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QCoroTask>
#include <QTest>

#include <algorithm>

/**
 * A tunnel to a relay that the sandbox hosts: the real sandbox, the real tunnel service (which a
 * sandbox build lets trust the sandbox's CA), the client's channel code, curl and PySocks for UDP.
 */
class TestE2eSandboxTunnel : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private:
    // The member hides the free function of the same name; without the :: the call would not
    // compile.
    StatusEvent startAndSettle(const QString &config) { return ::startAndSettle(*m_bridge, m_events, config); }

    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    std::unique_ptr<SandboxClient> m_client;
    LoopbackWebServer m_web{QByteArray(256 * 1024, 'w')};
    ChildProcess m_service;
    std::unique_ptr<VpnBridge> m_bridge;
    QList<StatusEvent> m_events;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        m_client = std::make_unique<SandboxClient>(m_sandbox.siteRoot(), QStringLiteral("tunnel-machine"));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));

        const QString socket = m_dir.filePath(QStringLiteral("vpn_plugin"));
        error = m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socket});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_bridge = std::make_unique<VpnBridge>(VpnEndpoint{socket, {}}, m_texts);
        connect(m_bridge.get(), &VpnBridge::statusEvent, this, [this](const StatusEvent &event) { m_events.append(event); });
        QDeadlineTimer deadline(5000);
        // The service needs a moment to open its socket, so getStatus is repeated every 50 ms for
        // up to 5 s.
        while (!await(m_bridge->getStatus()).ok() && !deadline.hasExpired())
            QTest::qWait(50);
    }

    // The bridge must go before the members are destroyed: m_events is declared after it and would
    // be gone first, while the connected lambda still appends to it.
    void cleanupTestCase()
    {
        await(m_bridge->stop());
        m_bridge.reset();
    }

    void aDeviceTunnelsThroughTheListedRelayOnlyWhileItsTimeRuns()
    {
        const auto servers = await(m_client->servers.getAll());
        QVERIFY2(servers.ok(), qPrintable(servers.error()));
        const auto netflix = std::find_if(servers->begin(), servers->end(), [](const Address &server) {
            return server.name && server.name->contains(QLatin1String("Netflix"));
        });
        QVERIFY(netflix != servers->end());
        const QString device = m_client->uid();
        const QString config = TunnelConfig::signedFor(netflix->ip, netflix->port, device).toText();

        // A device the service has never seen has no time: the relay refuses it.
        StatusEvent settled = startAndSettle(config);
        QCOMPARE(settled.status, VpnStatus::Disconnected);
        QVERIFY2(settled.error && settled.error->contains("no active subscription"), qPrintable(settled.error.value_or("(none)")));

        // This request is what gives the device its trial; the configuration stays the same.
        QVERIFY(await(m_client->subscriptions.getSubInfo()).ok());
        settled = startAndSettle(config);
        QCOMPARE(settled.status, VpnStatus::Connected);
        // The result is compared with all 262144 bytes that the server holds, so a transfer that
        // is cut off fails too.
        QCOMPARE(runCurl({"--socks5", "127.0.0.1:10801", QStringLiteral("http://127.0.0.1:%1/page").arg(m_web.port())}).bodyIfOk(), m_web.body());
        // UDP too: the sandbox's relays carry datagrams.
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        const RunResult udp = runSocksUdpClient(10801, QStringLiteral("echo"), {"127.0.0.1", QString::number(echo.port()), "20", "500", "2"});
        QVERIFY2(udp.ok(), udp.output.constData());
        QCOMPARE(udp.output.trimmed().toInt(), 20);
        // The tunnel is stopped first, so the relay judges the ended time at a new start.
        QVERIFY(await(m_bridge->stop()).ok());

        QVERIFY(m_sandbox.endSubscription(device));
        settled = startAndSettle(config);
        QCOMPARE(settled.status, VpnStatus::Disconnected);
        QVERIFY2(settled.error && settled.error->contains("no active subscription"), qPrintable(settled.error.value_or("(none)")));
    }
};

QTEST_GUILESS_MAIN(TestE2eSandboxTunnel)
#include "tst_e2e_sandbox_tunnel.moc"
