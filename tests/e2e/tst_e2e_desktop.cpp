#include "NotificationRecorder.h"
#include "SandboxProcess.h"
#include "TunnelFixture.h"
#include "Delays.h"
#include "Registry.h"
#include "desktop/DesktopPresence.h"
#include "desktop/TrayIcon.h"
#include "desktop/XdgAutostart.h"
#include "device/SettingsStore.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"
#include "servers/SelectedServerController.h"
#include "servers/ServerController.h"
#include "support/ClientFixture.h"
#include "connection/ConnectionController.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

namespace {

/** The whole client with its tray and notifications, against the real sandbox and tunnel service. */
struct DesktopClient
{
    DesktopClient(const QString &locale, const QUrl &service, const VpnEndpoint &tunnel) : fixture(locale, service, tunnel)
    {
        Delays::setScale(1.0); // real processes take their real time
    }

    ConnectSwitch &connectSwitch() const { return Registry::instance().get<ConnectSwitch>(); }
    QAction &action(const char *name) { return *desktop.tray().action(QString::fromLatin1(name)); }

    ClientFixture fixture;
    DesktopPresence desktop{Registry::instance()};
};

/** Stands in for logind and NetworkManager on a system bus of the test's own: takes their names and sends their signals. */
class SystemBusStandIn
{
public:
    bool serve(const QString &address)
    {
        m_bus = QDBusConnection::connectToBus(address, QStringLiteral("system-stand-in"));
        return m_bus.registerService(QStringLiteral("org.freedesktop.login1")) && m_bus.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
    }
    /** What logind says once the computer has woken. */
    bool resume()
    {
        return m_bus.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"))
                          << false);
    }
    /** What NetworkManager says once the computer reaches the internet through a new connection. */
    bool networkBack()
    {
        return m_bus.send(QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/NetworkManager"), QStringLiteral("org.freedesktop.NetworkManager"),
                                                     QStringLiteral("StateChanged"))
                          << 70u);
    }

private:
    QDBusConnection m_bus{QString()};
};

} // namespace

/**
 * The client on the desktop, end to end: the tray menu connects and disconnects through the
 * real sandbox and tunnel service, the desktop's notification service (a recording one, on a
 * private session bus) hears of the connect and of a drop but not of the user's disconnect,
 * launch at login writes and removes the autostart entry, and a tunnel that went away while the
 * computer slept or its network changed comes back (a stand-in logind and NetworkManager on a
 * private system bus tell those moments).
 */
class TestE2eDesktop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ChildProcess m_bus;
    ChildProcess m_systemBus;
    SystemBusStandIn m_system;
    NotificationRecorder m_recorder;
    ChildProcess m_tunnelService;

    VpnEndpoint tunnel() const { return {m_dir.filePath(QStringLiteral("vpn_plugin")), QString()}; }
    QString autostartEntry() const { return m_dir.filePath(QStringLiteral("config/autostart/com.tarnwick.vpn.desktop")); }

    bool waitForState(DesktopClient &client, ConnectState state)
    {
        return QTest::qWaitFor([&] { return client.connectSwitch().state() == state; }, 20000);
    }
    bool waitForMessages(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_recorder.messages().size() >= count; }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A session bus of the test's own, before anything in the process opens one.
        QString error = m_bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"}, QStringLiteral("unix:"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString address = QStringLiteral("unix:") + m_bus.readyValue();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QVERIFY(m_recorder.serve(address));
        error = m_systemBus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"}, QStringLiteral("unix:"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString systemAddress = QStringLiteral("unix:") + m_systemBus.readyValue();
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", systemAddress.toUtf8());
        QVERIFY(m_system.serve(systemAddress));
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());

        error = m_tunnelService.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", tunnel().socketPath});
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void theTrayConnectsAndTheDesktopHearsOfItInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("connectText");
        QTest::addColumn<QString>("connectedTitle");
        QTest::addColumn<QString>("connectedBody");
        QTest::addColumn<QString>("droppedTitle");
        QTest::addRow("English") << "en_US" << "Connect" << "Connected" << "Your traffic now goes through %1." << "Disconnected";
        QTest::addRow("French") << "fr_FR" << "Se connecter" << "Connecté" << "Votre trafic passe maintenant par %1." << "Déconnecté";
    }
    void theTrayConnectsAndTheDesktopHearsOfItInTheUsersLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(QString, connectText);
        QFETCH(QString, connectedTitle);
        QFETCH(QString, connectedBody);
        QFETCH(QString, droppedTitle);
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        const qsizetype before = m_recorder.messages().size();

        DesktopClient client(locale, sandbox.siteRoot(), tunnel());
        QAction &connect = client.action("trayConnect");
        QCOMPARE(connect.text(), connectText);
        connect.trigger(); // the selection is FAST: the best server of the catalogue
        QCOMPARE(client.connectSwitch().state(), ConnectState::Connecting);
        QVERIFY(waitForState(client, ConnectState::Connected));
        QVERIFY(waitForMessages(before + 1));
        const Address started = Registry::instance().get<ConnectionController>().tunnelServer();
        QVERIFY(!started.isAutomatic() && started.name);
        NotificationRecorder::Message connected = m_recorder.messages().at(before);
        QCOMPARE(connected.summary, connectedTitle);
        QCOMPARE(connected.body, connectedBody.arg(*started.name));
        QCOMPARE(connected.appName, QStringLiteral("Tarnwick VPN"));
        QCOMPARE(connected.appIcon, QStringLiteral("com.tarnwick.vpn"));
        QCOMPARE(connected.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("com.tarnwick.vpn"));
        QVERIFY(client.desktop.tray().icon().toolTip().startsWith(QStringLiteral("Tarnwick VPN\n")));
        QVERIFY(client.desktop.tray().icon().toolTip().endsWith(QStringLiteral("\nFAST")));
        QVERIFY(connect.text() != connectText); // now it disconnects

        // The user's disconnect says nothing: the next message is the next connect's.
        connect.trigger();
        QVERIFY(QTest::qWaitFor([&] { return !client.connectSwitch().isConnected(); }, 10000));
        QCOMPARE(connect.text(), connectText);
        connect.trigger();
        QVERIFY(waitForState(client, ConnectState::Connected));
        QVERIFY(waitForMessages(before + 2));
        QCOMPARE(m_recorder.messages().at(before + 1).summary, connectedTitle);

        // The relays go away with the sandbox: the tunnel drops with an error, and the desktop says so.
        QSignalSpy dropped(&client.connectSwitch(), &ConnectSwitch::dropped);
        sandbox.stop();
        QVERIFY(waitForState(client, ConnectState::Disconnected));
        QVERIFY(QTest::qWaitFor([&] { return !dropped.isEmpty(); }, 10000));
        QVERIFY(waitForMessages(before + 3));
        QCOMPARE(m_recorder.messages().size(), before + 3);
        QCOMPARE(m_recorder.messages().at(before + 2).summary, droppedTitle);
        QCOMPARE(m_recorder.messages().at(before + 2).body, dropped.last().at(0).toString());
    }

    void aTunnelThatWentAwayComesBackAfterAWakeOrANetworkChange_data()
    {
        QTest::addColumn<bool>("wake");
        QTest::addColumn<QString>("told");
        QTest::addRow("the computer woke") << true << "Reconnected after the computer woke up.";
        QTest::addRow("the network changed") << false << "Reconnected after the network changed.";
    }
    void aTunnelThatWentAwayComesBackAfterAWakeOrANetworkChange()
    {
        QFETCH(bool, wake);
        QFETCH(QString, told);
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        DesktopClient client(QStringLiteral("en_US"), sandbox.siteRoot(), tunnel());
        auto &keeper = Registry::instance().get<ConnectionKeeper>();
        // Connecting at start is the user's choice, off until they turn it on.
        keeper.connectAtStart();
        QTest::qWait(300);
        QCOMPARE(client.connectSwitch().state(), ConnectState::Disconnected);
        QAction &connectOnStart = client.action("trayConnectOnStart");
        QCOMPARE(connectOnStart.text(), QStringLiteral("Connect when Tarnwick VPN starts"));
        connectOnStart.trigger();
        QVERIFY(Registry::instance().get<SettingsStore>().connectOnStart().value_or(false));
        const qsizetype connectedAt = m_recorder.messages().size();
        keeper.connectAtStart();
        QVERIFY(waitForState(client, ConnectState::Connected));
        QVERIFY(waitForMessages(connectedAt + 1));

        // The relays go away and come back, as a network does across a sleep; the tunnel has ended.
        sandbox.stop();
        QVERIFY(waitForState(client, ConnectState::Disconnected));
        QVERIFY(waitForMessages(connectedAt + 2)); // the drop
        QVERIFY2(sandbox.restart(&error), qPrintable(error));
        const qsizetype before = m_recorder.messages().size();
        QVERIFY(wake ? m_system.resume() : m_system.networkBack());
        QVERIFY(waitForState(client, ConnectState::Connected));
        QVERIFY(waitForMessages(before + 1));
        QCOMPARE(m_recorder.messages().at(before).summary, QStringLiteral("Reconnected"));
        QCOMPARE(m_recorder.messages().at(before).body, told);
        QTest::qWait(500);
        QCOMPARE(m_recorder.messages().size(), before + 1); // told once: no "Connected" besides

        // After the user's own Disconnect, nothing comes back.
        client.action("trayConnect").trigger();
        QVERIFY(QTest::qWaitFor([&] { return !client.connectSwitch().isConnected(); }, 10000));
        QVERIFY(wake ? m_system.resume() : m_system.networkBack());
        QTest::qWait(int(ConnectionKeeper::settlePause.count()) + 1500);
        QCOMPARE(client.connectSwitch().state(), ConnectState::Disconnected);
        QVERIFY(!keeper.isBringingBack());
        QCOMPARE(m_recorder.messages().size(), before + 1);
    }

    void outsideTextShowsAsWritten_data()
    {
        QTest::addColumn<bool>("bodyMarkup");
        QTest::addRow("a notification service that reads markup") << true;
        QTest::addRow("a plain text notification service") << false;
    }

    /** A server name and a tunnel error that look like markup reach the desktop as the characters they are. */
    void outsideTextShowsAsWritten()
    {
        QFETCH(bool, bodyMarkup);
        const QString name = QStringLiteral("<b>Fast</b> & \"free\" <a href='http://attacker.example/'>x</a>");
        const QString error = QStringLiteral("<img src=\"http://attacker.example/pixel.png\"/>Relay 'gone' & <i>closed</i>");
        const auto escaped = [bodyMarkup](const QString &text) {
            return bodyMarkup ? QString(text).replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"))
                                    .replace(u'>', QStringLiteral("&gt;")).replace(u'"', QStringLiteral("&quot;"))
                                    .replace(u'\'', QStringLiteral("&#39;"))
                              : text;
        };
        m_recorder.setBodyMarkup(bodyMarkup);
        const auto plainAgain = qScopeGuard([this] { m_recorder.setBodyMarkup(false); });
        const qsizetype before = m_recorder.messages().size();
        DesktopClient client(QStringLiteral("en_US"), QUrl(), tunnel());
        Address server;
        server.ip = QStringLiteral("127.0.9.1");
        server.port = 8443;
        server.name = name;
        server.countryCode = QStringLiteral("GB");
        Registry::instance().get<SelectedServerController>().selectServer(server);

        VpnBridge &bridge = Registry::instance().get<VpnBridge>();
        Q_EMIT bridge.statusEvent(StatusEvent{VpnStatus::Connected, std::nullopt});
        QVERIFY(waitForMessages(before + 1));
        QCOMPARE(m_recorder.messages().at(before).body, escaped(QStringLiteral("Your traffic now goes through %1.").arg(name)));
        Q_EMIT bridge.statusEvent(StatusEvent{VpnStatus::Disconnected, error});
        QVERIFY(waitForMessages(before + 2));
        QCOMPARE(m_recorder.messages().at(before + 1).body, escaped(error));
        QCOMPARE(m_recorder.messages().at(before + 1).summary, QStringLiteral("Disconnected")); // a summary is always plain text

        // Tray hosts may read markup in a tooltip, whatever the notification service does.
        QVERIFY(client.desktop.tray().icon().toolTip().endsWith(
            QStringLiteral("\n&lt;b&gt;Fast&lt;/b&gt; &amp; &quot;free&quot; &lt;a href=&#39;http://attacker.example/&#39;&gt;x&lt;/a&gt;")));
    }

    void launchAtLoginWritesAndRemovesTheAutostartEntry()
    {
        {
            DesktopClient client(QStringLiteral("en_US"), QUrl(), tunnel());
            QAction &launch = client.action("trayLaunchAtLogin");
            QVERIFY(!launch.isChecked());
            launch.trigger();
            QVERIFY(launch.isChecked());
        }
        QFile entry(autostartEntry());
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        QCOMPARE(text, XdgAutostart::entryText(QCoreApplication::applicationFilePath()).value());
        QVERIFY(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {autostartEntry()});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0, validate.readAllStandardOutput().constData());

        // The next run reads it back, and turns it off.
        DesktopClient next(QStringLiteral("en_US"), QUrl(), tunnel());
        QAction &launch = next.action("trayLaunchAtLogin");
        QVERIFY(launch.isChecked());
        launch.trigger();
        QVERIFY(!launch.isChecked());
        QVERIFY(!QFile::exists(autostartEntry()));
    }

    void theSystemProxyItemKeepsItsPreference()
    {
        DesktopClient client(QStringLiteral("en_US"), QUrl(), tunnel());
        SettingsStore &settings = Registry::instance().get<SettingsStore>();
        // Launch at login, turned on and off, leaves the menu as it was.
        const qsizetype items = client.desktop.tray().menu().actions().size();
        client.action("trayLaunchAtLogin").trigger();
        client.action("trayLaunchAtLogin").trigger();
        QCOMPARE(client.desktop.tray().menu().actions().size(), items);
        QAction &systemProxy = client.action("traySystemProxy");
        QCOMPARE(systemProxy.text(), QStringLiteral("Set the system proxy when connected"));
        QVERIFY(systemProxy.isChecked()); // on unless the user turned it off
        systemProxy.trigger();
        QVERIFY(!systemProxy.isChecked());
        QCOMPARE(settings.systemProxyEnabled().value_or(true), false);
        systemProxy.trigger();
        QCOMPARE(settings.systemProxyEnabled().value_or(false), true);
    }

    void aLaunchAtLoginThatCannotBeWrittenSaysWhy()
    {
        // A file where the autostart folder should be.
        QVERIFY(QDir(m_dir.filePath(QStringLiteral("config/autostart"))).removeRecursively());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("config"))));
        QFile blocker(m_dir.filePath(QStringLiteral("config/autostart")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const qsizetype before = m_recorder.messages().size();

        DesktopClient client(QStringLiteral("en_US"), QUrl(), tunnel());
        client.action("trayLaunchAtLogin").trigger();
        QVERIFY(!client.action("trayLaunchAtLogin").isChecked());
        QVERIFY(waitForMessages(before + 1));
        QCOMPARE(m_recorder.messages().at(before).body,
                 QStringLiteral("Launch at login could not be changed: Cannot create the folder %1").arg(blocker.fileName()));
        QVERIFY(blocker.remove());
    }
};

QTEST_MAIN(TestE2eDesktop)
#include "tst_e2e_desktop.moc"
