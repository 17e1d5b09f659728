#include "desktop/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

/**
 * One client per user, with the real client program: a second start brings the first to the
 * front and ends with 0, and a client killed outright leaves nothing that stops the next.
 */
class TestSingleInstanceE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QLocalServer m_tunnelChannel; ///< stands in for the tunnel service, so that none is started

    QString instancePath() const { return QDir(m_runtime.path()).filePath(QStringLiteral("tarnwick-vpn")); }

    /** The client program of this user, offscreen, without a session bus. */
    void startClient(QProcess &client)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
        client.setProcessEnvironment(environment);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(QStringLiteral(TARNWICK_CLIENT), {});
        QVERIFY(client.waitForStarted(10000));
    }

    /** Asks the client holding the user's place to show itself, as a later start does; true when it answered. */
    bool someClientAnswers()
    {
        QLocalSocket probe;
        probe.connectToServer(instancePath());
        if (!probe.waitForConnected(1000))
            return false;
        probe.write("show\n");
        return probe.waitForReadyRead(2000) && probe.readAll() == "ok\n";
    }

    /** Waits for the program to end while this process keeps answering on its own socket. */
    static bool ended(QProcess &client)
    {
        return QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, 15000);
    }

    static void stop(QProcess &client)
    {
        client.kill();
        client.waitForFinished(5000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(m_tunnelChannel.listen(QDir(m_runtime.path()).filePath(QStringLiteral("vpn_plugin"))));
    }

    void aSecondStartHandsOverToTheFirstAndEnds()
    {
        SingleInstance first(instancePath());
        QString error;
        QCOMPARE(first.claim(&error), SingleInstance::Claim::First);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        QProcess second;
        startClient(second);
        QVERIFY(ended(second));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(second.readAll().contains("already running"), "the second start says why it ends");
        QCOMPARE(activations.size(), 1);
    }

    void aKilledClientDoesNotBlockTheNextStart()
    {
        QProcess killed;
        startClient(killed);
        QVERIFY(QTest::qWaitFor([&] { return someClientAnswers(); }, 15000));
        killed.kill(); // SIGKILL: no clean-up of its lock or socket
        QVERIFY(killed.waitForFinished(5000));
        QVERIFY(QFile::exists(instancePath()));
        QVERIFY(QFile::exists(instancePath() + QStringLiteral(".lock")));

        QProcess next;
        startClient(next);
        QVERIFY(QTest::qWaitFor([&] { return someClientAnswers(); }, 15000));
        QCOMPARE(next.state(), QProcess::Running);

        QProcess later;
        startClient(later);
        QVERIFY(ended(later));
        QCOMPARE(later.exitCode(), 0);
        QCOMPARE(next.state(), QProcess::Running);
        stop(next);
    }

    void aPeerThatSaysSomethingElseIsDropped()
    {
        SingleInstance first(instancePath());
        QString error;
        QCOMPARE(first.claim(&error), SingleInstance::Claim::First);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        QLocalSocket stranger;
        stranger.connectToServer(instancePath());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write(QByteArray(100, 'x'));
        QVERIFY(QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
        QCOMPARE(activations.size(), 0);

        QProcess second;
        startClient(second);
        QVERIFY(ended(second));
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(activations.size(), 1);
    }
};

QTEST_MAIN(TestSingleInstanceE2e)
#include "tst_e2e_single_instance.moc"
