/*
 * Checks how the client's VpnBridge and MainWindow behave when the tunnel service hangs or dies.
 * For a hang, FreezableService starts the service and halts it with SIGSTOP, while shortened
 * delays let the client's time limits pass quickly. For a death, the bridge starts the service
 * itself, and listenerOf() finds the process to kill by asking the kernel who listens on the
 * socket. The test functions use the same socket path one after another, so the service of one has
 * to be gone before the next begins.
 */
#include "TunnelFixture.h"

#include "app/MainWindow.h"
#include "ChannelMessage.h"
#include "Delays.h"
#include "support/Await.h"
#include "TunnelConfig.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/socket.h>

namespace {

// The relay in the last test runs on profiles/sandbox.json and has to accept configurations signed
// with these, so they must stay in step with that profile.
const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");

/** The process that listens on a local socket, as the system reports it; 0 when nobody does. */
pid_t listenerOf(const QString &socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(1000))
        return 0;
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // SO_PEERCRED gives the process at the other end as the kernel recorded it, so the service
    // need not answer, and it works for a process that this test did not start.
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return 0;
    return credentials.pid;
}

/** A tunnel service that the test can freeze (SIGSTOP) and thaw. */
class FreezableService
{
public:
    explicit FreezableService(const QString &socketPath)
    {
        m_error = m_process.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socketPath});
        QDeadlineTimer deadline(5000);
        while (m_error.isEmpty() && listenerOf(socketPath) == 0 && !deadline.hasExpired())
            QTest::qWait(20);
    }
    // The body runs before m_process is destroyed. A stopped process does not act on SIGTERM until
    // it is continued, so it is woken first.
    ~FreezableService() { thaw(); }
    QString error() const { return m_error; }
    // SIGSTOP cannot be caught. The socket stays open and the kernel still queues connections to
    // it, so the client meets silence and not an error.
    void freeze() { ::kill(pid_t(m_process.process().processId()), SIGSTOP); }
    void thaw() { ::kill(pid_t(m_process.process().processId()), SIGCONT); }

private:
    ChildProcess m_process;
    QString m_error;
};

} // namespace

/**
 * Faults of the tunnel service itself, met through the client's channel code: a frozen service
 * never holds the client, and a killed one is reported at once and started again by the next
 * request.
 */
class TestServiceFaults : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private:
    QTemporaryDir m_dir;

    QString socketPath() const { return m_dir.filePath(QStringLiteral("vpn_plugin")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A service that the client starts itself opens its channel in the runtime directory.
        qputenv("XDG_RUNTIME_DIR", m_dir.path().toUtf8());
        // The tests build the path themselves; this check makes sure that the client's code
        // arrives at the same one.
        QCOMPARE(ChannelMessage::socketPath().value_or(QString()), socketPath());
    }

    // Runs after each test function, also after a failed check, so a shortened scale does not leak
    // into the next.
    void cleanup() { Delays::setScale(1.0); }

    // The test for 0 matters: kill() with pid 0 would signal this program's own process group.
    void cleanupTestCase()
    {
        // A service that the client started is nobody's child: end it if a check stopped early.
        if (const pid_t left = listenerOf(socketPath()))
            ::kill(left, SIGKILL);
    }

    void aFrozenServiceFailsEveryRequestInTime_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("openedBeforeTheFreeze");
        for (const char *method : {"start", "stop", "getStatus"}) {
            QTest::addRow("%s, channel already open", method) << QString::fromLatin1(method) << true;
            QTest::addRow("%s, channel opened while frozen", method) << QString::fromLatin1(method) << false;
        }
    }

    void aFrozenServiceFailsEveryRequestInTime()
    {
        QFETCH(QString, method);
        QFETCH(bool, openedBeforeTheFreeze);
        // A scale of 0.05 cuts a delay to a twentieth: 1 s becomes 50 ms.
        Delays::setScale(0.05);
        FreezableService service(socketPath());
        QVERIFY2(service.error().isEmpty(), qPrintable(service.error()));
        VpnBridge bridge(VpnEndpoint{socketPath(), {}}, m_texts);
        if (openedBeforeTheFreeze)
            QVERIFY(await(bridge.getStatus()).ok());
        service.freeze();

        QString error;
        if (method == "start") {
            // Port 1 needs no relay behind it, because the frozen service does not get to read the
            // request. The two flags tell silence from a refusal: started and refusedByService are
            // both false.
            const StartResult started = await(bridge.start(TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), 1, device, sandboxKeys).toText()));
            QVERIFY(!started.started);
            QVERIFY(!started.refusedByService);
            error = started.error;
        } else if (method == "stop") {
            const auto stopped = await(bridge.stop());
            QVERIFY(!stopped.ok());
            error = stopped.error();
        } else {
            const auto status = await(bridge.getStatus());
            QVERIFY(!status.ok());
            error = status.error();
        }
        QCOMPARE(error, QStringLiteral("The tunnel service did not answer \"%1\" in time").arg(method));

        // Thawed, the service answers the next request on the same channel.
        service.thaw();
        // QTRY_VERIFY sends a new getStatus each time round, so one that runs into the shortened
        // limit just after the thaw does not fail the test.
        QTRY_VERIFY(await(bridge.getStatus()).ok());
    }

    void theWindowClosesWhileTheServiceIsFrozen()
    {
        Delays::setScale(0.05);
        FreezableService service(socketPath());
        QVERIFY2(service.error().isEmpty(), qPrintable(service.error()));
        VpnBridge bridge(VpnEndpoint{socketPath(), {}}, m_texts);
        QVERIFY(await(bridge.getStatus()).ok());
        QQuickWindow window;
        MainWindow mainWindow(window, bridge);
        mainWindow.show();
        service.freeze();

        QSignalSpy closed(&mainWindow, &MainWindow::closed);
        window.close();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(!window.isVisible());
    }

    void aKilledServiceIsReportedAndStartedAgainByTheNextStart()
    {
        TestCertificates certificates;
        QVERIFY(certificates.create(m_dir.path()).isEmpty());
        // The relay's CA stands in for the system roots of the service that the client starts.
        qputenv("SSL_CERT_FILE", certificates.caPem.toUtf8());
        LoopbackWebServer web(QByteArray(4 * 1024 * 1024, 'w'));
        QVERIFY(web.listen(QHostAddress::LocalHost));
        ChildProcess relay;
        const QString relayError = relay.start(QStringLiteral(TARNWICK_RELAY_HOST),
                                               {"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert",
                                                certificates.relay.certificate, "--key", certificates.relay.key},
                                               QStringLiteral("listening on"));
        QVERIFY2(relayError.isEmpty(), qPrintable(relayError));
        const QString config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), quint16(relay.readyValue().toUInt()), device, sandboxKeys).toText();

        // With a program path in the endpoint the bridge can start the service itself. A child
        // inherits the environment, so SSL_CERT_FILE has to be set before the first start.
        VpnBridge bridge(VpnEndpoint{socketPath(), QStringLiteral(TARNWICK_TUNNELD)}, m_texts);
        QList<StatusEvent> events;
        connect(&bridge, &VpnBridge::statusEvent, this, [&events](const StatusEvent &event) { events.append(event); });
        const auto connected = [&events] { return !events.isEmpty() && events.last().status == VpnStatus::Connected; };

        // Round 1 starts the service for the first time, round 2 after the kill that ends round 1,
        // on the same bridge.
        for (int round = 1; round <= 2; ++round) {
            events.clear();
            const StartResult started = await(bridge.start(config));
            QVERIFY2(started.started, qPrintable(started.error));
            QTRY_VERIFY_WITH_TIMEOUT(connected(), 10000);
            const pid_t service = listenerOf(socketPath());
            QVERIFY(service > 0);

            QProcess slowFetch;
            slowFetch.start(QStringLiteral("curl"), {"-sS", "--max-time", "20", "-o", "/dev/null", "--socks5-hostname", "127.0.0.1:10801",
                                                     QStringLiteral("http://127.0.0.1:%1/slow").arg(web.port())});
            QVERIFY(slowFetch.waitForStarted());
            // Still running after 300 ms means that the transfer is under way when the service
            // dies.
            QTest::qWait(300);
            QCOMPARE(slowFetch.state(), QProcess::Running);

            // The Connected event is dropped here, so that the next event to arrive is the result
            // of the kill.
            events.clear();
            QElapsedTimer sinceKill;
            sinceKill.start();
            QCOMPARE(::kill(service, SIGKILL), 0);
            QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), 5000);
            qInfo("round %d: disconnected %lld ms after the service was killed", round, sinceKill.elapsed());
            QCOMPARE(events.last(), (StatusEvent{VpnStatus::Disconnected, QStringLiteral("Tunnel service stopped")}));
            // The loss of the proxy must break the transfer: the 5 s allowed here are well below
            // curl's own limit of 20 s, so that limit cannot be what ends it.
            QTRY_COMPARE_WITH_TIMEOUT(slowFetch.state(), QProcess::NotRunning, 5000);
            QVERIFY(slowFetch.exitCode() != 0);
        }
    }
};

QTEST_MAIN(TestServiceFaults)
#include "tst_e2e_service_faults.moc"
