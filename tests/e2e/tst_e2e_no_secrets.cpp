#include "SandboxClient.h"
#include "SandboxProcess.h"

#include "Profile.h"
#include "support/Await.h"
#include "TunnelConfig.h"
#include "diagnostics/LogRecorder.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QProcess>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTest>

#include <algorithm>

namespace {

/** Every line the client library printed through Qt's message handler while installed. */
QStringList capturedLines;
QtMessageHandler previousHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    capturedLines.append(message);
    previousHandler(type, context, message);
}

struct Secret
{
    QString name;
    QString value;
};

/** The secrets found in the lines, each as "<name> in: <line>". */
QStringList leaksIn(const QStringList &lines, const QList<Secret> &secrets)
{
    QStringList leaks;
    for (const QString &line : lines)
        for (const Secret &secret : secrets)
            if (!secret.value.isEmpty() && line.contains(secret.value))
                leaks.append(secret.name + QStringLiteral(" in: ") + line.left(200));
    return leaks;
}

QStringList linesOf(const QByteArray &output)
{
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

/**
 * No secret in any log: a whole session with known values (sign-in with the code from the
 * sandbox's outbox, a tunnel with traffic, disconnect, sign-out), then every line that the
 * client library printed (to the console and into its log file), the tunnel service and the
 * sandbox printed is searched for the secrets.
 */
class TestNoSecretsInLogs : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private:
    QTemporaryDir m_dir;
    SandboxProcess m_sandbox;
    QProcess m_service;
    QList<Secret> m_secrets;
    QByteArray m_serviceOutput;

    QString logFolder() const { return m_dir.filePath(QStringLiteral("state/Tarnwick")); }

    /** Everything printed so far by the client library (console and log file), the tunnel service and the sandbox. */
    QStringList allLines()
    {
        m_serviceOutput += m_service.readAll();
        return capturedLines + RotatingLogFile::lastLines(logFolder(), 100000) + linesOf(m_serviceOutput)
            + linesOf(m_sandbox.output());
    }

private Q_SLOTS:
    void initTestCase()
    {
        previousHandler = qInstallMessageHandler(captureMessage);
        QVERIFY(LogRecorder::start(logFolder()));
        // Every line counts, the debug lines that support would turn on included.
        const QString everything = QStringLiteral("tarnwick.*.debug=true");
        QLoggingCategory::setFilterRules(everything);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), everything);
        m_service.setProcessEnvironment(environment);
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        m_service.setProcessChannelMode(QProcess::MergedChannels);
        m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", m_dir.filePath(QStringLiteral("vpn_plugin"))});
        QVERIFY(m_service.waitForStarted());
        const Profile &profile = Profile::builtIn();
        m_secrets = {{QStringLiteral("request salt"), profile.requestSalt},
                     {QStringLiteral("code key"), profile.codeKey},
                     {QStringLiteral("sign key"), profile.signKey}};
    }

    void cleanupTestCase()
    {
        LogRecorder::stop();
        qInstallMessageHandler(previousHandler);
        QLoggingCategory::setFilterRules(QString());
        m_service.kill();
        m_service.waitForFinished();
    }

    void aWholeSessionLogsNoSecret()
    {
        SandboxClient client(m_sandbox.siteRoot(), QStringLiteral("quiet-machine"));
        QVERIFY(await(client.subscriptions.getSubInfo()).ok()); // the device's trial
        const QString email = QStringLiteral("quiet@example.test");
        QVERIFY(await(client.accounts.sendCode(email)).ok());
        const auto login = await(client.accounts.loginAndBind(email, m_sandbox.latestCode(email), QStringLiteral("Quiet desk")));
        QVERIFY2(login.ok(), qPrintable(login.error()));
        QVERIFY(await(client.settings.setToken(login->token)).ok());
        m_secrets.append({QStringLiteral("token"), login->token});
        QVERIFY(await(client.accounts.getUserProfile()).ok());

        const auto servers = await(client.servers.getAll());
        QVERIFY2(servers.ok(), qPrintable(servers.error()));
        const auto relay = std::find_if(servers->begin(), servers->end(), [](const Address &server) { return server.name.has_value(); });
        QVERIFY(relay != servers->end());
        const TunnelConfig config = TunnelConfig::signedFor(relay->ip, relay->port, client.uid());
        m_secrets.append({{QStringLiteral("configuration text"), config.toText()},
                          {QStringLiteral("configuration code"), config.code},
                          {QStringLiteral("configuration sign"), config.sign}});

        VpnBridge bridge(VpnEndpoint{m_dir.filePath(QStringLiteral("vpn_plugin")), {}}, m_texts);
        QList<StatusEvent> events;
        connect(&bridge, &VpnBridge::statusEvent, this, [&events](const StatusEvent &event) { events.append(event); });
        QTRY_VERIFY(await(bridge.getStatus()).ok());
        const StartResult started = await(bridge.start(config.toText()));
        QVERIFY2(started.started, qPrintable(started.error));
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty() && events.last().status == VpnStatus::Connected, 15000);

        // Traffic through the local SOCKS5 proxy: the sandbox's own page over the tunnel.
        QProcess curl;
        curl.start(QStringLiteral("curl"), {"-sSk", "--max-time", "20", "--socks5-hostname", "127.0.0.1:10801",
                                            m_sandbox.siteRoot().resolved(QUrl(QStringLiteral("terms-of-service.html"))).toString()});
        QTRY_COMPARE_WITH_TIMEOUT(curl.state(), QProcess::NotRunning, 30000);
        QCOMPARE(curl.exitCode(), 0);
        QVERIFY(!curl.readAllStandardOutput().isEmpty());

        QVERIFY(await(bridge.stop()).ok());
        QVERIFY(await(client.accounts.logout()).ok());
        client.settings.forgetToken();
        QTest::qWait(100); // the service's and the sandbox's last lines

        const QStringList lines = allLines();
        QVERIFY(lines.size() > 5); // the capture saw the session
        qInfo("searched %lld lines for %lld secrets", qint64(lines.size()), qint64(m_secrets.size()));
        const QStringList leaks = leaksIn(lines, m_secrets);
        QVERIFY2(leaks.isEmpty(), qPrintable(leaks.join(u'\n')));

        // The control: a token logged through the same capture is found, on the console and in the file.
        qInfo().noquote() << "control line with" << login->token;
        QCOMPARE(leaksIn(allLines(), m_secrets).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestNoSecretsInLogs)
#include "tst_e2e_no_secrets.moc"
