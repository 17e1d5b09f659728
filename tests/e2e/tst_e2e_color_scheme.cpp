#include "TunnelFixture.h"
#include "appearance/PortalColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/**
 * The colour scheme from the real settings portal (xdg-desktop-portal with its GTK back end, which
 * reads GNOME's "color-scheme" setting) on a private session bus: read at start, followed live,
 * and light wherever there is no portal. The GTK back end opens an X display, so the bus's
 * services see a virtual one.
 */
class TestE2eColorScheme : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_display;
    ChildProcess m_bus;
    QProcessEnvironment m_desktop = QProcessEnvironment::systemEnvironment();

    /** Sets GNOME's colour scheme as the settings panel does ("default", "prefer-dark", "prefer-light"). */
    bool setGnomeScheme(const QString &value)
    {
        QProcess gsettings;
        gsettings.setProcessEnvironment(m_desktop);
        gsettings.start(QStringLiteral("gsettings"), {"set", "org.gnome.desktop.interface", "color-scheme", value});
        return gsettings.waitForFinished(10000) && gsettings.exitStatus() == QProcess::NormalExit && gsettings.exitCode() == 0;
    }

    /** A session bus of its own, started with `config` (a file) or the standard session set-up. */
    static QString startBus(ChildProcess &bus, const QProcessEnvironment &environment, const QString &config = {})
    {
        bus.process().setProcessEnvironment(environment);
        const QStringList arguments{config.isEmpty() ? QStringLiteral("--session") : QStringLiteral("--config-file=") + config,
                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")};
        const QString error = bus.start(QStringLiteral("dbus-daemon"), arguments, QStringLiteral("unix:"));
        return error.isEmpty() ? QStringLiteral("unix:") + bus.readyValue() : QString();
    }

    /** Waits until every answer that the bus owes this connection has been handled. */
    static void drain(const QDBusConnection &bus)
    {
        const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                                 QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        bus.call(ping, QDBus::Block, 10000);
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_display.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp"});
        QVERIFY2(m_display.waitForStarted(10000) && m_display.waitForReadyRead(10000), "Xvfb did not start");
        const QByteArray display = m_display.readLine().trimmed();
        QVERIFY(!display.isEmpty());
        m_desktop.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        // GNOME's settings in a file of the test's own, and the portal set-up that GNOME uses.
        m_desktop.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        m_desktop.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        m_desktop.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
        m_desktop.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        // The portal also starts a keyring and the documents portal: in a runtime directory of
        // their own, away from the session the suite runs in.
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_desktop.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // Dark before the portal starts: the first read finds it.
        QVERIFY(setGnomeScheme(QStringLiteral("prefer-dark")));
        const QString address = startBus(m_bus, m_desktop);
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
        m_desktop.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    }

    void cleanupTestCase()
    {
        m_bus.kill();
        m_display.kill();
        m_display.waitForFinished(5000);
    }

    void theSchemeIsReadAtStartAndFollowedLive()
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_desktop.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")),
                                                            QStringLiteral("portal"));
        QVERIFY(bus.isConnected());
        PortalColorScheme scheme(bus);
        QSignalSpy changed(&scheme, &ColorSchemeSource::darkChanged);
        scheme.start();
        QVERIFY(!scheme.dark()); // light until the portal answers
        // The first read starts the portal and its back end.
        QVERIFY(QTest::qWaitFor([&] { return scheme.dark(); }, 30000));
        QCOMPARE(changed.size(), 1);

        const QList<std::pair<QString, bool>> steps{{"default", false}, {"prefer-dark", true}, {"prefer-light", false}};
        for (const auto &[value, dark] : steps) {
            QVERIFY(setGnomeScheme(value));
            QVERIFY2(QTest::qWaitFor([&] { return scheme.dark() == dark; }, 10000), qPrintable(value));
        }
        QCOMPARE(changed.size(), 4);
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    }

    void withoutAPortalTheSchemeIsLightQuietly_data()
    {
        QTest::addColumn<bool>("withBus");
        QTest::addRow("a session bus that has no portal") << true;
        QTest::addRow("no session bus") << false;
    }
    void withoutAPortalTheSchemeIsLightQuietly()
    {
        QFETCH(bool, withBus);
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        // A bus that can start no service at all.
        const QString config = m_dir.filePath(QStringLiteral("bare-bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>"
                   "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
        file.close();
        ChildProcess bareBus;
        const QString address = withBus ? startBus(bareBus, m_desktop, config) : QStringLiteral("unix:path=/nonexistent");
        QVERIFY(!address.isEmpty());
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bare"));
        QCOMPARE(bus.isConnected(), withBus);

        PortalColorScheme scheme(bus);
        QSignalSpy changed(&scheme, &ColorSchemeSource::darkChanged);
        scheme.start();
        if (withBus)
            drain(bus);
        QVERIFY(!scheme.dark());
        QVERIFY(changed.isEmpty());
        QDBusConnection::disconnectFromBus(QStringLiteral("bare"));
    }

    void onlyThePortalsPreferDarkValueMeansDark_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("dark");
        const auto wrapped = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
        QTest::addRow("prefer dark, as SettingChanged sends it") << wrapped(1u) << true;
        QTest::addRow("prefer dark, wrapped once more as Read sends it") << wrapped(wrapped(1u)) << true;
        QTest::addRow("no preference") << wrapped(0u) << false;
        QTest::addRow("prefer light") << wrapped(2u) << false;
        QTest::addRow("an unknown value") << wrapped(7u) << false;
        QTest::addRow("a signed number") << wrapped(1) << false;
        QTest::addRow("a text") << wrapped(QStringLiteral("1")) << false;
        QTest::addRow("wrapped three times") << wrapped(wrapped(wrapped(1u))) << false;
    }
    void onlyThePortalsPreferDarkValueMeansDark()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, dark);
        QCOMPARE(PortalColorScheme::prefersDark(value), dark);
    }
};

QTEST_GUILESS_MAIN(TestE2eColorScheme)
#include "tst_e2e_color_scheme.moc"
