#include "SandboxProcess.h"
#include "TunnelFixture.h"
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/DesktopProxyTools.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "connection/ConnectionController.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

namespace {

ConnectionController &connection()
{
    return Registry::instance().get<ConnectionController>();
}

using Settings = QList<QPair<QString, QString>>;

/** A user's own settings before connecting: a PAC address and their own exceptions. */
Settings usersOwn(const QString &desktop)
{
    if (desktop == u"GNOME")
        return {{"org.gnome.system.proxy:mode", "'auto'"},
                {"org.gnome.system.proxy:autoconfig-url", "'http://wpad.example/proxy.pac'"},
                {"org.gnome.system.proxy:ignore-hosts", "['intranet.example', 'printer.lan']"},
                {"org.gnome.system.proxy.http:port", "3128"}};
    return {{"ProxyType", "2"},
            {"Proxy Config Script", "http://wpad.example/proxy.pac"},
            {"NoProxyFor", "intranet.example,printer.lan"},
            {"httpProxy", "http://corp-proxy.example 3128"}};
}

/** The key that says whether the desktop points at a proxy, and its value when it points at ours. */
QPair<QString, QString> modeWhenConnected(const QString &desktop)
{
    return desktop == u"GNOME" ? qMakePair(QStringLiteral("org.gnome.system.proxy:mode"), QStringLiteral("'manual'"))
                               : qMakePair(QStringLiteral("ProxyType"), QStringLiteral("1"));
}

/** A key the user changes while connected, and their new value. */
QPair<QString, QString> changedWhileConnected(const QString &desktop)
{
    return desktop == u"GNOME" ? qMakePair(QStringLiteral("org.gnome.system.proxy.http:port"), QStringLiteral("8080"))
                               : qMakePair(QStringLiteral("httpProxy"), QStringLiteral("http://their-proxy.example 8080"));
}

} // namespace

/**
 * The desktop's system proxy through a whole session: the client's holders against the real
 * sandbox, the real tunnel service in a GNOME-like (GSettings on GIO's keyfile back end) or
 * KDE-like (kioslaverc) session with private configuration and state folders.
 */
class TestE2eSystemProxy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The page's name resolves only at the relays: a browser reaches it through the tunnel or not at all.
    SandboxProcess m_sandbox{{QStringLiteral("--relay-host"), QStringLiteral("page.tarnwick.test=127.0.0.1")}};
    LoopbackWebServer m_web{QByteArray("<html><body>through the tunnel</body></html>"), QByteArray("text/html")};
    std::unique_ptr<ChildProcess> m_service;
    QList<StatusEvent> m_events;

    QString socketPath() const { return m_dir.filePath(QStringLiteral("vpn_plugin")); }
    QString journalPath() const { return m_dir.filePath(QStringLiteral("state/tarnwick-vpn/system-proxy.json")); }
    QString autostartPath() const { return m_dir.filePath(QStringLiteral("config/autostart/tarnwick-vpn-restore-proxy.desktop")); }

    /** Starts the tunnel service as it runs in a session of `desktop` (empty: no known desktop). */
    void startService(const QString &desktop)
    {
        m_service = std::make_unique<ChildProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        m_service->process().setProcessEnvironment(environment);
        const QString error = m_service->start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socketPath()});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(socketPath()); }, 10000));
    }

    /** The client; with `servicePath`, it runs that service program itself when it needs to. */
    std::unique_ptr<ClientFixture> client(const QString &servicePath = QString())
    {
        auto fixture = std::make_unique<ClientFixture>(QStringLiteral("en_US"), m_sandbox.siteRoot(), VpnEndpoint{socketPath(), servicePath});
        Delays::setScale(1.0);
        m_events.clear();
        fixture->recordStatusEvents(m_events);
        return fixture;
    }

    bool connectAndSettle()
    {
        m_events.clear();
        const auto connected = await(connection().startConnection());
        if (!connected.ok())
            qWarning() << connected.error();
        return connected.ok()
               && QTest::qWaitFor([&] { return !m_events.isEmpty() && m_events.last().status == VpnStatus::Connected; }, 15000);
    }

    bool disconnectAndSettle()
    {
        connection().stopTunnel();
        return QTest::qWaitFor([&] { return !m_events.isEmpty() && m_events.last().status == VpnStatus::Disconnected; }, 15000);
    }

    /** What a headless Chromium of this session, without a proxy flag of its own, shows of the page. */
    QString browse()
    {
        QTemporaryDir profile;
        QProcess chromium;
        // Its endless complaints about the missing system bus would fill an unread pipe and stop it.
        chromium.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        chromium.setProcessEnvironment(environment);
        chromium.start(QStringLiteral("chromium"),
                       {"--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--password-store=basic", "--user-data-dir=" + profile.path(), "--dump-dom",
                        QStringLiteral("http://page.tarnwick.test:%1/").arg(m_web.port())});
        // The event loop keeps serving the page while the browser loads it.
        if (!QTest::qWaitFor([&] { return chromium.state() == QProcess::NotRunning; }, 60000)) {
            chromium.kill();
            chromium.waitForFinished(5000);
            return QStringLiteral("(the browser did not finish)");
        }
        return QString::fromUtf8(chromium.readAllStandardOutput());
    }

    static void seed(const QString &desktop)
    {
        const DesktopProxyTools tools{desktop};
        for (const auto &[key, value] : usersOwn(desktop))
            tools.set(key, value);
    }

    static void verifyUsersOwn(const QString &desktop)
    {
        const DesktopProxyTools tools{desktop};
        for (const auto &[key, value] : usersOwn(desktop))
            QCOMPARE(tools.get(key), value);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The settings tools of this test and the tunnel service read the same private folders.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toUtf8());
        qputenv("GSETTINGS_BACKEND", "keyfile");
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
    }

    void cleanup()
    {
        m_service.reset();
    }

    void desktops_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addRow("GNOME") << QStringLiteral("GNOME");
        QTest::addRow("KDE") << QStringLiteral("KDE");
    }

    void connectPointsTheDesktopAtTheTunnelAndDisconnectGivesItBack_data() { desktops_data(); }
    void connectPointsTheDesktopAtTheTunnelAndDisconnectGivesItBack()
    {
        QFETCH(QString, desktop);
        const DesktopProxyTools tools{desktop};
        seed(desktop);
        startService(desktop);
        auto fixture = client();

        QVERIFY(connectAndSettle());
        QCOMPARE(m_events.last().systemProxy, true);
        QCOMPARE(tools.get(modeWhenConnected(desktop).first), modeWhenConnected(desktop).second);
        QVERIFY(QFile::exists(journalPath()));
        QVERIFY(QFile::exists(autostartPath()));

        QVERIFY(disconnectAndSettle());
        verifyUsersOwn(desktop);
        QVERIFY(!QFile::exists(journalPath()));
        QVERIFY(!QFile::exists(autostartPath()));

        // A value the user changes while connected is theirs after the disconnect.
        QVERIFY(connectAndSettle());
        const auto [key, value] = changedWhileConnected(desktop);
        tools.set(key, value);
        QTest::qWait(1000); // the service sees another program's change through its file monitor
        QVERIFY(disconnectAndSettle());
        QCOMPARE(tools.get(key), value);
        QCOMPARE(tools.get(modeWhenConnected(desktop).first), usersOwn(desktop).first().second);
        seed(desktop);
    }

    void aBrowserFollowsTheDesktopThroughTheTunnel()
    {
        seed(QStringLiteral("GNOME"));
        startService(QStringLiteral("GNOME"));
        auto fixture = client();
        QVERIFY(connectAndSettle());
        const int before = m_web.connections();
        const QString page = browse();
        QVERIFY2(page.contains(QStringLiteral("through the tunnel")), qPrintable(page.left(500)));
        QVERIFY(m_web.connections() > before);

        QVERIFY(disconnectAndSettle());
        const int afterDisconnect = m_web.connections();
        QVERIFY(!browse().contains(QStringLiteral("through the tunnel"))); // only the relays know the name
        QCOMPARE(m_web.connections(), afterDisconnect);
    }

    void aServiceKilledWhileConnectedGivesTheSettingsBackAtItsNextStart_data() { desktops_data(); }
    void aServiceKilledWhileConnectedGivesTheSettingsBackAtItsNextStart()
    {
        QFETCH(QString, desktop);
        const DesktopProxyTools tools{desktop};
        seed(desktop);
        startService(desktop);
        auto fixture = client();
        QVERIFY(connectAndSettle());
        m_service->kill(); // SIGKILL: no chance to restore
        QCOMPARE(tools.get(modeWhenConnected(desktop).first), modeWhenConnected(desktop).second);
        QVERIFY(QFile::exists(autostartPath())); // the next login would restore them

        startService(desktop);
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(journalPath()); }, 10000));
        verifyUsersOwn(desktop);
        QVERIFY(!QFile::exists(autostartPath()));
    }

    void aServiceKilledWhileConnectedHasTheClientGiveTheSettingsBackAtOnce_data() { desktops_data(); }
    void aServiceKilledWhileConnectedHasTheClientGiveTheSettingsBackAtOnce()
    {
        QFETCH(QString, desktop);
        seed(desktop);
        startService(desktop);
        auto fixture = client(QStringLiteral(TARNWICK_TUNNELD));
        QVERIFY(connectAndSettle());
        QCOMPARE(DesktopProxyTools{desktop}.get(modeWhenConnected(desktop).first), modeWhenConnected(desktop).second);
        m_service->kill(); // SIGKILL: the ports are free for anyone while the desktop points at them

        // The client sees its channel drop and has the service's restore run at once; the bound
        // only keeps a broken build from waiting for good.
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(journalPath()); }, 5000));
        verifyUsersOwn(desktop);
        QVERIFY(!QFile::exists(autostartPath()));
        QVERIFY(!m_events.isEmpty() && m_events.last().status == VpnStatus::Disconnected);
    }

    void aTerminatedServiceGivesTheSettingsBackBeforeItEnds()
    {
        seed(QStringLiteral("GNOME"));
        startService(QStringLiteral("GNOME"));
        auto fixture = client();
        QVERIFY(connectAndSettle());
        m_service->process().terminate(); // SIGTERM, as at logout or shutdown
        QVERIFY(m_service->process().waitForFinished(10000));
        QCOMPARE(m_service->process().exitCode(), 0);
        verifyUsersOwn(QStringLiteral("GNOME"));
        QVERIFY(!QFile::exists(journalPath()));
    }

    void anUnreadableJournalIsKeptAsideAndNothingChanges()
    {
        const DesktopProxyTools tools{QStringLiteral("GNOME")};
        seed(QStringLiteral("GNOME"));
        tools.set(QStringLiteral("org.gnome.system.proxy:mode"), QStringLiteral("'manual'"));
        QVERIFY(QDir().mkpath(QFileInfo(journalPath()).absolutePath()));
        QFile journal(journalPath());
        QVERIFY(journal.open(QIODevice::WriteOnly));
        journal.write("{\"backend\":\"gnome\",\"saved\":{\"org.gnome.system.proxy:mo");
        journal.close();

        startService(QStringLiteral("GNOME"));
        QVERIFY(QTest::qWaitFor([&] { return !QFile::exists(journalPath()); }, 10000));
        QCOMPARE(QFileInfo(journalPath()).absoluteDir().entryList({QStringLiteral("system-proxy.json.unreadable-*")}).size(), 1);
        QCOMPARE(tools.get(QStringLiteral("org.gnome.system.proxy:mode")), QStringLiteral("'manual'")); // nothing guessed
        seed(QStringLiteral("GNOME"));
    }

    void withThePreferenceOffTheDesktopIsLeftAlone()
    {
        seed(QStringLiteral("GNOME"));
        startService(QStringLiteral("GNOME"));
        auto fixture = client();
        Registry::instance().get<SettingsStore>().setSystemProxyEnabled(false);
        QSignalSpy hints(&connection(), &ConnectionController::systemProxyNotSet);
        QVERIFY(connectAndSettle());
        QCOMPARE(m_events.last().systemProxy, false);
        verifyUsersOwn(QStringLiteral("GNOME"));
        QVERIFY(!QFile::exists(journalPath()));
        QVERIFY(disconnectAndSettle());
        QCOMPARE(hints.count(), 0); // the user chose this: nothing to tell
    }

    void withoutAKnownDesktopTheUserIsToldOncePerRun()
    {
        startService(QString());
        auto fixture = client();
        QSignalSpy hints(&connection(), &ConnectionController::systemProxyNotSet);
        for (int round = 0; round < 2; ++round) {
            QVERIFY(connectAndSettle());
            QCOMPARE(m_events.last().systemProxy, false);
            QVERIFY(disconnectAndSettle());
        }
        QCOMPARE(hints.count(), 1);
        QVERIFY(!QFile::exists(journalPath()));
    }
};

QTEST_MAIN(TestE2eSystemProxy)
#include "tst_e2e_system_proxy.moc"
