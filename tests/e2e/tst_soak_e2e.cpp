/*
 * Runs tunnel sessions in a loop against child processes and compares /proc readings taken before
 * and after it. Set-up starts two relays, then the tunnel service, then a bridge whose status
 * events are collected in one list; that list is how a start learns its outcome. A cycle fetches a
 * file through the local SOCKS port once per relay and ends disconnected, so both readings see an
 * idle tunnel. Waiting is done by turning the event loop, since the bridge's events arrive in this
 * process.
 */
#include "TunnelFixture.h"

#include "support/Await.h"
#include "tunnel/TunnelConfig.h"
#include "tunnel/VpnBridge.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

namespace {

const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
// After the warm-up a process may hold a few more descriptors (a cached connection, a timer)
// and a little more memory (allocator pools): beyond that it leaks.
constexpr qint64 fdTolerance = 8;
constexpr qint64 rssToleranceKiB = 16 * 1024;
constexpr int warmUpCycles = 3;
constexpr int maxCycles = 100000;

struct Usage
{
    qint64 fds = 0;
    qint64 rssKiB = 0;
};

Usage usageOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    Usage usage;
    // Sockets, pipes and other non-regular descriptors are listed only because of QDir::System;
    // with Files alone, a leaked socket would not be counted.
    usage.fds = QDir(proc + QStringLiteral("/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                usage.rssKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return usage;
}

bool fetchThroughTunnel(const QString &url, qint64 expectedSize)
{
    QProcess curl;
    // The body goes to /dev/null, so standard output holds nothing but the byte count from -w. The
    // 20 s limit lets curl give up by itself before the 30 s deadline below.
    curl.start(QStringLiteral("curl"), {"-sS", "--max-time", "20", "-o", "/dev/null", "-w", "%{size_download}", "--socks5-hostname",
                                        "127.0.0.1:10801", url});
    QDeadlineTimer deadline(30000);
    // Polling with qWait keeps this thread's event loop turning during the transfer; a blocking
    // wait would hold back its events.
    while (curl.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    // The size must match as well as the exit code: a truncated transfer, or no output at all
    // (read as 0), counts as failure.
    return curl.exitCode() == 0 && curl.readAllStandardOutput().toLongLong() == expectedSize;
}

} // namespace

/**
 * Repeated connect, transfer, server switch and disconnect against the real tunnel service and
 * two relays, for TARNWICK_SOAK_SECONDS (scripts/soak); the descriptors and memory of this client
 * process and of the tunnel service must come back near where they were after the warm-up.
 */
class TestSoak : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    LoopbackWebServer m_web{QByteArray(1024 * 1024, 's')};
    ChildProcess m_relays[2];
    quint16 m_relayPorts[2] = {};
    ChildProcess m_service;
    std::unique_ptr<VpnBridge> m_bridge;
    QList<StatusEvent> m_events;

    bool startAndSettle(int relay)
    {
        // Must come before the start: on a switch the last event is still the first relay's
        // Connected, which would end the wait below at once.
        m_events.clear();
        const QString config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), m_relayPorts[relay], device).toText();
        if (!await(m_bridge->start(config)).started)
            return false;
        QDeadlineTimer deadline(15000);
        // The first status other than Connecting settles the outcome, so a refused connection
        // fails without using up the 15 s.
        while (!deadline.hasExpired() && (m_events.isEmpty() || m_events.last().status == VpnStatus::Connecting))
            QTest::qWait(5);
        return !m_events.isEmpty() && m_events.last().status == VpnStatus::Connected;
    }

    /** Connect, transfer, switch to the other server, transfer, disconnect. */
    bool cycle()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/file").arg(m_web.port());
        // There is no stop between the two starts, so the second one switches relays on a live
        // tunnel. The chain ends at the first step that fails.
        return startAndSettle(0) && fetchThroughTunnel(url, m_web.body().size()) && startAndSettle(1)
               && fetchThroughTunnel(url, m_web.body().size()) && await(m_bridge->stop()).ok();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_certificates.create(m_dir.path()).isEmpty());
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
        for (int i = 0; i < 2; ++i) {
            const QString error = m_relays[i].start(QStringLiteral(TARNWICK_RELAY_HOST),
                                                    {"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert",
                                                     m_certificates.relay.certificate, "--key", m_certificates.relay.key},
                                                    QStringLiteral("listening on"));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            m_relayPorts[i] = quint16(m_relays[i].readyValue().toUInt());
        }
        const QString socket = m_dir.filePath(QStringLiteral("vpn_plugin"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSL_CERT_FILE"), m_certificates.caPem);
        // QProcess hands over its environment at start, so the test CA has to be set before the
        // service is launched.
        m_service.process().setProcessEnvironment(environment);
        QVERIFY(m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socket}).isEmpty());
        m_bridge = std::make_unique<VpnBridge>(VpnEndpoint{socket, {}});
        // Connected before any start, so that no status event of a session is missed.
        connect(m_bridge.get(), &VpnBridge::statusEvent, this, [this](const StatusEvent &event) { m_events.append(event); });
        // The macro evaluates the whole expression again on each try, so a new status request is
        // sent until one succeeds or its time runs out.
        QTRY_VERIFY(await(m_bridge->getStatus()).ok());
    }

    // m_events is declared after m_bridge and would be destroyed before it; dropping the bridge
    // here means its slot cannot append to a dead list.
    void cleanupTestCase() { m_bridge.reset(); }

    void repeatedSessionsReturnToTheirStartingUsage()
    {
        // An unset, non-numeric, zero or negative value gives the default of 30 seconds.
        const qint64 seconds = qEnvironmentVariableIntValue("TARNWICK_SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("TARNWICK_SOAK_SECONDS") : 30;
        const qint64 servicePid = m_service.process().processId();
        for (int i = 0; i < warmUpCycles; ++i)
            QVERIFY(cycle());
        const Usage clientStart = usageOf(getpid());
        const Usage serviceStart = usageOf(servicePid);

        QElapsedTimer running;
        running.start();
        int cycles = 0;
        // Time is checked only between cycles, so a cycle begun at 29.9 s of 30 still runs to its
        // end.
        while (running.elapsed() < seconds * 1000 && cycles < maxCycles) {
            QVERIFY2(cycle(), qPrintable(QStringLiteral("cycle %1 failed").arg(cycles + 1)));
            ++cycles;
        }
        QTest::qWait(200); // closed connections are released after the event loop turns
        const Usage clientEnd = usageOf(getpid());
        const Usage serviceEnd = usageOf(servicePid);
        // The figures are logged before the checks, so a failing run shows them too.
        qInfo("%d cycles in %lld s", cycles, running.elapsed() / 1000);
        qInfo("client:  fds %lld -> %lld, RSS %lld -> %lld KiB", clientStart.fds, clientEnd.fds, clientStart.rssKiB, clientEnd.rssKiB);
        qInfo("service: fds %lld -> %lld, RSS %lld -> %lld KiB", serviceStart.fds, serviceEnd.fds, serviceStart.rssKiB, serviceEnd.rssKiB);
        QVERIFY(cycles > 0);
        // Only growth fails: from 40 descriptors, 48 passes and 49 does not, while a drop is
        // accepted.
        QVERIFY(clientEnd.fds <= clientStart.fds + fdTolerance);
        QVERIFY(serviceEnd.fds <= serviceStart.fds + fdTolerance);
        QVERIFY(clientEnd.rssKiB <= clientStart.rssKiB + rssToleranceKiB);
        QVERIFY(serviceEnd.rssKiB <= serviceStart.rssKiB + rssToleranceKiB);
    }
};

QTEST_GUILESS_MAIN(TestSoak)
#include "tst_soak_e2e.moc"
