#include "SandboxProcess.h"
#include "TunnelFixture.h"

#include "support/Await.h"
#include "support/ClientFixture.h"
#include "Delays.h"
#include "Registry.h"
#include "servers/ServerController.h"
#include "connection/ConnectionController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <unistd.h>

namespace {

// After the warm-up a process may hold a few more descriptors (a cached connection, a timer)
// and a little more memory (allocator pools, caches of the scene): beyond that it leaks.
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
    usage.fds = QDir(proc + QStringLiteral("/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot).size();
    QFile status(proc + QStringLiteral("/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                usage.rssKiB = line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return usage;
}

/** Fetches the URL through a local proxy with curl; true when the whole body came. */
bool fetchThrough(const QStringList &proxy, const QString &url, qint64 expectedSize)
{
    return runCurl(QStringList{"-o", "/dev/null", "-w", "%{size_download}"} + proxy + QStringList{url}).bodyIfOk().toLongLong() == expectedSize;
}

ConnectionController &connection()
{
    return Registry::instance().get<ConnectionController>();
}

} // namespace

/**
 * Repeated connect, transfer, server switch and disconnect by the whole client (its holders and
 * its window) against the real sandbox, the real tunnel service and the sandbox's relays, for
 * TARNWICK_SOAK_SECONDS (scripts/soak); the descriptors and memory of this client process and
 * of the tunnel service must come back near where they were after the warm-up.
 */
class TestSoak : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    LoopbackWebServer m_web{QByteArray(1024 * 1024, 's')};
    ChildProcess m_service;
    std::unique_ptr<ClientFixture> m_client;
    QList<Address> m_servers;
    QList<StatusEvent> m_events;

    bool connectAndSettle(const Address &server)
    {
        m_events.clear();
        if (!await(connection().reconnect(server)).ok())
            return false;
        return QTest::qWaitFor([this] { return !m_events.isEmpty() && m_events.last().status == VpnStatus::Connected; }, 15000);
    }

    bool disconnectAndSettle()
    {
        m_events.clear();
        connection().stopTunnel();
        return QTest::qWaitFor([this] { return !m_events.isEmpty() && m_events.last().status == VpnStatus::Disconnected; }, 15000);
    }

    /** Connect, transfer, switch to the other server, transfer, disconnect. */
    bool cycle()
    {
        const QString url = QStringLiteral("http://127.0.0.1:%1/file").arg(m_web.port());
        const qint64 size = m_web.body().size();
        return connectAndSettle(m_servers.at(0)) && fetchThrough({"--socks5-hostname", "127.0.0.1:10801"}, url, size)
               && connectAndSettle(m_servers.at(1)) && fetchThrough({"-x", "http://127.0.0.1:10808"}, url, size) && disconnectAndSettle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
        const QString socket = m_dir.filePath(QStringLiteral("vpn_plugin"));
        error = m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socket});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        m_client = std::make_unique<ClientFixture>(QStringLiteral("en_US"), m_sandbox.siteRoot(), VpnEndpoint{socket, QString()});
        Delays::setScale(1.0); // real processes take their real time
        QVERIFY(m_client->showWindow());
        m_client->recordStatusEvents(m_events);
        ServerController &servers = Registry::instance().get<ServerController>();
        QVERIFY(await(servers.refreshServers(1)).ok());
        QVERIFY(servers.servers().size() >= 2);
        m_servers = {servers.servers().at(0).serverAddress, servers.servers().at(1).serverAddress};
    }

    void cleanupTestCase() { m_client.reset(); }

    void repeatedSessionsReturnToTheirStartingUsage()
    {
        const qint64 seconds = qEnvironmentVariableIntValue("TARNWICK_SOAK_SECONDS") > 0 ? qEnvironmentVariableIntValue("TARNWICK_SOAK_SECONDS") : 30;
        const qint64 servicePid = m_service.process().processId();
        for (int i = 0; i < warmUpCycles; ++i)
            QVERIFY(cycle());
        const Usage clientStart = usageOf(getpid());
        const Usage serviceStart = usageOf(servicePid);

        QElapsedTimer running;
        running.start();
        int cycles = 0;
        while (running.elapsed() < seconds * 1000 && cycles < maxCycles) {
            QVERIFY2(cycle(), qPrintable(QStringLiteral("cycle %1 failed").arg(cycles + 1)));
            ++cycles;
            // One line a cycle, so that a long run shows its trend, not only its two ends.
            const Usage client = usageOf(getpid());
            const Usage service = usageOf(servicePid);
            qInfo("cycle %d at %lld s: client fds %lld RSS %lld KiB; service fds %lld RSS %lld KiB", cycles,
                  running.elapsed() / 1000, client.fds, client.rssKiB, service.fds, service.rssKiB);
        }
        QTest::qWait(200); // closed connections are released after the event loop turns
        const Usage clientEnd = usageOf(getpid());
        const Usage serviceEnd = usageOf(servicePid);
        qInfo("%d cycles in %lld s", cycles, running.elapsed() / 1000);
        qInfo("client:  fds %lld -> %lld, RSS %lld -> %lld KiB", clientStart.fds, clientEnd.fds, clientStart.rssKiB, clientEnd.rssKiB);
        qInfo("service: fds %lld -> %lld, RSS %lld -> %lld KiB", serviceStart.fds, serviceEnd.fds, serviceStart.rssKiB, serviceEnd.rssKiB);
        QVERIFY(cycles > 0);
        QVERIFY(clientEnd.fds <= clientStart.fds + fdTolerance);
        QVERIFY(serviceEnd.fds <= serviceStart.fds + fdTolerance);
        QVERIFY(clientEnd.rssKiB <= clientStart.rssKiB + rssToleranceKiB);
        QVERIFY(serviceEnd.rssKiB <= serviceStart.rssKiB + rssToleranceKiB);
    }
};

QTEST_MAIN(TestSoak)
#include "tst_e2e_soak.moc"
