#include "TunnelFixture.h"

#include "support/Await.h"
#include "TunnelConfig.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <unistd.h>

#include <optional>

namespace {

const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};

/** Runs the stand-in peer as the user "nobody"; its first line of output. */
QString runAsNobody(const QString &peer, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("runuser"), QStringList{"-u", "nobody", "--", peer} + arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0);
}

/** Open for every user to enter: only a socket's own mode can keep another user out. */
bool makeEnterable(const QString &dir)
{
    return QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                                          | QFile::ReadGroup | QFile::ExeGroup);
}

/** An environment variable of this process set as in `environment` until the end of its scope. */
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QProcessEnvironment &environment)
        : m_name(name), m_saved(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(environment.contains(QLatin1String(name)) ? std::optional(environment.value(QLatin1String(name)).toUtf8()) : std::nullopt);
    }
    ~ScopedVariable() { set(m_saved); }

private:
    void set(const std::optional<QByteArray> &value) const
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_saved;
};

} // namespace

/**
 * The channel admits only the current user and survives the worst a local client can send:
 * checked with the real tunnel service, the client's own channel code and, for the other user,
 * a small peer program run as "nobody".
 */
class TestChannelSafety : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private:
    QTemporaryDir m_dir;
    QProcess m_service;
    QString m_peer; ///< the stand-in peer, copied where "nobody" may run it

    QString socketPath() const { return m_dir.filePath(QStringLiteral("vpn_plugin")); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(makeEnterable(m_dir.path()));
        m_peer = m_dir.filePath(QStringLiteral("channel_peer"));
        QVERIFY(QFile::copy(QStringLiteral(TARNWICK_CHANNEL_PEER), m_peer));
        // Every dropped client is one warning of the service: thousands here, kept out of the test's output.
        m_service.setStandardOutputFile(QProcess::nullDevice());
        m_service.setStandardErrorFile(QProcess::nullDevice());
        m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socketPath()});
        QVERIFY(m_service.waitForStarted());
        VpnBridge bridge(VpnEndpoint{socketPath(), {}}, m_texts);
        QTRY_VERIFY(await(bridge.getStatus()).ok());
    }

    void cleanupTestCase()
    {
        m_service.kill();
        m_service.waitForFinished();
    }

    void anotherUserCannotReachTheServicesChannel()
    {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        // The control: the same peer as the same user reaches a socket that is open to all.
        QLocalServer open;
        open.setSocketOptions(QLocalServer::WorldAccessOption);
        QVERIFY(open.listen(m_dir.filePath(QStringLiteral("open_socket"))));
        QCOMPARE(runAsNobody(m_peer, {"connect", open.fullServerName()}), QStringLiteral("connected"));

        const QString answer = runAsNobody(m_peer, {"connect", socketPath()});
        QVERIFY2(answer.startsWith(QStringLiteral("refused")), qPrintable(answer));
    }

    void aListenerOfAnotherUserIsToldNothing()
    {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        // "nobody" owns a directory and listens there on the path the client will use.
        QTemporaryDir runtime(m_dir.filePath(QStringLiteral("runtime-XXXXXX")));
        QVERIFY(makeEnterable(runtime.path()));
        QVERIFY(QProcess::execute(QStringLiteral("chown"), {"nobody", runtime.path()}) == 0);
        const QString path = runtime.filePath(QStringLiteral("vpn_plugin"));
        QProcess impostor;
        impostor.start(QStringLiteral("runuser"), {"-u", "nobody", "--", m_peer, "listen", path, "1500"});
        QVERIFY(impostor.waitForReadyRead(5000));
        QCOMPARE(impostor.readLine().trimmed(), QByteArray("listening"));

        VpnBridge bridge(VpnEndpoint{path, {}}, m_texts);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is held by another user; nothing was sent"));
        const StartResult started = await(bridge.start(TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), 443,
                                                                               QStringLiteral("TRKW00112233445566778899aabbccddeeff"), sandboxKeys)
                                                           .toText()));
        QVERIFY(!started.started);
        QCOMPARE(started.error, QStringLiteral("The tunnel service's channel is held by another user"));

        QVERIFY(impostor.waitForFinished(5000));
        QCOMPARE(impostor.readAll().trimmed(), QByteArray("received 0"));
    }

    void noChannelWithoutAPrivateRuntimeDirectory_data()
    {
        QTest::addColumn<bool>("squatted"); // else XDG_RUNTIME_DIR is relative
        QTest::addColumn<QString>("reason");
        QTest::addRow("XDG_RUNTIME_DIR relative") << false << "the runtime directory \"relative-runtime\" is not an absolute path";
        QTest::addRow("XDG_RUNTIME_DIR unset, the fallback in TMPDIR taken by another user")
            << true << "there is no private runtime directory; set XDG_RUNTIME_DIR to a directory that only you can use (mode 0700)";
    }

    void noChannelWithoutAPrivateRuntimeDirectory()
    {
        QFETCH(bool, squatted);
        QFETCH(QString, reason);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (squatted) {
            if (geteuid() != 0)
                QSKIP("acting as another user needs root");
            // The directory that Qt falls back to, made first by "nobody".
            const QString fallback = scratch.filePath(QStringLiteral("runtime-root"));
            QVERIFY(QDir().mkdir(fallback, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QCOMPARE(QProcess::execute(QStringLiteral("chown"), {"nobody", fallback}), 0);
            environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            environment.insert(QStringLiteral("TMPDIR"), scratch.path());
        } else {
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("relative-runtime"));
        }
        const QString expected = QStringLiteral("The tunnel service's channel has no safe place: ") + reason;

        // The service refuses to open its channel.
        QProcess service;
        service.setProcessEnvironment(environment);
        service.setWorkingDirectory(scratch.path());
        service.start(QStringLiteral(TARNWICK_TUNNELD), QStringList());
        QVERIFY(service.waitForFinished(10000));
        QCOMPARE(service.exitCode(), 1);
        const QString said = QString::fromUtf8(service.readAllStandardError());
        QVERIFY2(said.contains(expected), qPrintable(said));

        // The client sends nothing and says why.
        const QString savedCurrent = QDir::currentPath();
        QDir::setCurrent(scratch.path());
        VpnEndpoint endpoint;
        {
            const ScopedVariable runtime("XDG_RUNTIME_DIR", environment), temp("TMPDIR", environment);
            endpoint = VpnBridge::defaultEndpoint();
        }
        QDir::setCurrent(savedCurrent);
        VpnBridge bridge(endpoint, m_texts);
        const auto status = await(bridge.getStatus());
        QVERIFY(!status.ok());
        QCOMPARE(status.error(), expected);
    }

    void tenThousandBadMessagesCloseOnlyTheirOwnConnections()
    {
        const QList<QByteArray> badMessages{
            "{nonsense\n",
            "[1,2,3]\n",
            "{\"id\":\"one\",\"method\":\"start\"}\n",
            "{\"id\":1,\"method\":7}\n",
            "\xff\xfe garbage\n",
            "{\"event\":7}\n",
            QByteArray(70 * 1024, 'x'),
            QByteArray(64 * 1024 + 1, ' ') + "\n",
        };
        VpnBridge bridge(VpnEndpoint{socketPath(), {}}, m_texts);
        QVERIFY(await(bridge.getStatus()).ok());
        constexpr int total = 10000;
        constexpr int batch = 20; // the service holds at most 32 clients
        int closed = 0;
        for (int sent = 0; sent < total; sent += batch) {
            std::vector<std::unique_ptr<QLocalSocket>> rogues;
            for (int i = 0; i < batch; ++i) {
                auto rogue = std::make_unique<QLocalSocket>();
                rogue->connectToServer(socketPath());
                QVERIFY(rogue->waitForConnected(2000));
                rogue->write(badMessages.at((sent + i) % badMessages.size()));
                rogues.push_back(std::move(rogue));
            }
            for (auto &rogue : rogues)
                if (rogue->state() == QLocalSocket::UnconnectedState || rogue->waitForDisconnected(3000))
                    ++closed;
            // The well-behaved client is served all along on its own connection.
            QVERIFY(await(bridge.getStatus()).ok());
        }
        QCOMPARE(closed, total);
    }
};

QTEST_MAIN(TestChannelSafety)
#include "tst_e2e_channel_safety.moc"
