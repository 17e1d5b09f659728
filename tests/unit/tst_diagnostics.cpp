/*
 * Tests the log file, the scrubber and the diagnostics report, first apart and then together. A
 * log message passes through a chain of Qt message handlers: the recorder's, then toConsole(),
 * then the one that was there before. This lets a test compare what reached the file with what
 * reached the console. The handler belongs to the whole process, so the chain is built and taken
 * down around each test. The last test makes a running client hold known secrets, logs them, and
 * expects the report and the feedback mail to show markers instead.
 */
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "LogCategories.h"
#include "Profile.h"
#include "Registry.h"
#include "TunnelConfig.h"
#include "account/AccountController.h"
#include "connection/ConnectionController.h"
#include "device/DeviceIdentifierManager.h"
#include "device/SettingsStore.h"
#include "diagnostics/LogRecorder.h"
#include "diagnostics/SecretScrubber.h"
#include "links/Links.h"
#include "reports/DiagnosticsCollector.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

/** Every message that reached the handler before the log's: what the console shows. */
QStringList consoleLines;
// The handler in place before toConsole(). Messages are passed on to it, and cleanup() puts it
// back.
QtMessageHandler consoleHandler = nullptr;

void toConsole(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    consoleLines.append(message);
    consoleHandler(type, context, message);
}

/** No permission for the group or others. */
bool ownerOnly(const QString &path)
{
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
        | QFile::WriteOther | QFile::ExeOther;
    // A missing file fails the check as well, so callers also learn that the path exists.
    return QFile::exists(path) && !(QFile::permissions(path) & others);
}

QString consoleOnlyNotice()
{
    return QStringLiteral("the log goes to the console only");
}

} // namespace

/** The log file (rotation, rights, failures), the scrubbing rules, and a whole report over real secrets. */
class TestDiagnostics : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        consoleLines.clear();
        // Installed before a test starts the recorder, which then finds toConsole() as the
        // previous handler and passes messages on to it.
        consoleHandler = qInstallMessageHandler(toConsole);
    }
    void cleanup()
    {
        // The reverse of the set-up order: the recorder leaves the chain first, then the original
        // handler returns.
        LogRecorder::stop();
        qInstallMessageHandler(consoleHandler);
    }

    void theLogRotatesAtItsCapKeepingTheNewestLines_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        // Measured against the cap of 2048 bytes: 400 lines of 40 characters rotate many times, a
        // line of 1900 leaves no room for a second one in the same file, and a line of 3000 is too
        // long even alone.
        QTest::addRow("short lines") << 40 << 400;
        QTest::addRow("lines near the cap") << 1900 << 12;
        QTest::addRow("lines past the cap") << 3000 << 5;
    }
    void theLogRotatesAtItsCapKeepingTheNewestLines()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        const qint64 cap = 2048;
        QTemporaryDir home;
        // Neither level of this folder exists yet, so starting has to create it, with rights for
        // the owner only.
        const QString folder = home.filePath(QStringLiteral("state/Tarnwick"));
        QVERIFY(LogRecorder::start(folder, cap));
        QCOMPARE(LogRecorder::folder(), folder);
        for (int i = 0; i < count; ++i)
            qCInfo(lcApp).noquote() << QStringLiteral("line %1 ").arg(i) + QString(length, u'x');
        // Stopped first, so nothing more is written while the files are measured.
        LogRecorder::stop();

        const RotatingLogFile log(folder);
        for (const QString &path : {log.currentPath(), log.rotatedPath()}) {
            // Both files must keep to the cap, and as ownerOnly() demands that they exist, the
            // loop also proves that a rotation took place.
            QVERIFY2(QFileInfo(path).size() <= cap, qPrintable(path));
            QVERIFY2(ownerOnly(path), qPrintable(path));
        }
        QVERIFY(ownerOnly(folder));
        // The newest lines, in order, and each message also on the console.
        const QStringList last = RotatingLogFile::lastLines(folder, 2);
        QCOMPARE(last.size(), 2);
        QVERIFY2(last[0].contains(QStringLiteral(" info tarnwick.app: line %1 ").arg(count - 2)), qPrintable(last[0].left(80)));
        QVERIFY2(last[1].contains(QStringLiteral(" info tarnwick.app: line %1 ").arg(count - 1)), qPrintable(last[1].left(80)));
        QCOMPARE(consoleLines.size(), count);
    }

    void aLogThatCannotBeWrittenLeavesTheConsoleAndSaysSoOnce()
    {
        QTemporaryDir home;
        // A rotation that cannot move the current file aside: a folder stands where it would go.
        const RotatingLogFile blocked(home.path());
        // The folder has content, so it can be neither replaced by a rename nor removed like a
        // file.
        QVERIFY(QDir().mkpath(blocked.rotatedPath() + QStringLiteral("/in-the-way")));
        // Twenty messages of at least 41 characters come to more than 800 bytes, well past a cap
        // of 256, so a rotation is certain to be due.
        QVERIFY(LogRecorder::start(home.path(), 256));
        for (int i = 0; i < 20; ++i)
            qCInfo(lcApp).noquote() << QStringLiteral("message %1 of some length to fill the file").arg(i);
        // An empty folder() tells that no file is being written any more.
        QVERIFY(LogRecorder::folder().isEmpty());
        QCOMPARE(consoleLines.filter(consoleOnlyNotice()).size(), 1);
        // All twenty arrive, including the one whose rotation failed: losing the file must not
        // cost a message on the console.
        QCOMPARE(consoleLines.filter(QStringLiteral("to fill the file")).size(), 20);
        QVERIFY(QFileInfo(blocked.currentPath()).size() <= 256);

        // A folder that cannot be made: no log from the start, said once.
        QFile file(home.filePath(QStringLiteral("plain-file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A folder cannot be created below a plain file, so start() itself fails here.
        QVERIFY(!LogRecorder::start(file.fileName() + QStringLiteral("/Tarnwick")));
        // The count goes on from the first half: one notice from there and one from this failed
        // start.
        QCOMPARE(consoleLines.filter(consoleOnlyNotice()).size(), 2);
        qCInfo(lcApp, "after the failure");
        QCOMPARE(consoleLines.last(), QStringLiteral("after the failure"));
    }

    void textsShapedLikeSecretsAreBlanked_data()
    {
        // The rows that stay unchanged guard against scrubbing too much. Length alone cannot be
        // the rule: the token has 42 characters and is blanked, while the long word has 44 and
        // stays. Unlike the token, it has no digits.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrubbed");
        QTest::addRow("an e-mail address") << "sent to Pat.Lee@mail.example.co.uk today" << "sent to [email] today";
        QTest::addRow("a device identifier") << "uid TRKW0123456789abcdef0123456789abcdef" << "uid TRKW[hex]";
        QTest::addRow("a digest") << "sign=9e107d9d372bb6826bd81d3542a419d6;" << "sign=[hex];";
        QTest::addRow("a base64 token") << "Bearer q8Zr-2mK_T4xw9Lp0aVbN3cYd7eFh1iGjKoMnPs5uQ"
                                        << "Bearer [base64]";
        QTest::addRow("ordinary lines stay") << "tarnwick.api: POST /v2/servers/getAll answered 200 in 120 ms"
                                             << "tarnwick.api: POST /v2/servers/getAll answered 200 in 120 ms";
        QTest::addRow("a path with digits stays") << "channel /run/user/1000/tarnwick-vpn/vpn_plugin"
                                                  << "channel /run/user/1000/tarnwick-vpn/vpn_plugin";
        QTest::addRow("long words stay") << "ConnectionControllerStartTunnelFailedBecause" << "ConnectionControllerStartTunnelFailedBecause";
    }
    void textsShapedLikeSecretsAreBlanked()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrubbed);
        QCOMPARE(SecretScrubber().scrub(text), scrubbed);
    }

    void heldSecretsAreBlankedInAnyCaseAndEncoding()
    {
        SecretScrubber scrubber;
        // The address is given once, in plain form. The scrubber also has to find it in capitals
        // and percent-encoded, where + reads %2B and @ reads %40.
        scrubber.add(QStringLiteral("pat+vpn@example.com"), QStringLiteral("[email]"));
        scrubber.add(QStringLiteral("short"), QStringLiteral("[x]")); // too short to blank safely
        QCOMPARE(scrubber.scrub(QStringLiteral("a PAT+VPN@EXAMPLE.COM b pat%2Bvpn%40example.com c short")),
                 QStringLiteral("a [email] b [email] c short"));
    }

    void theReportAndTheMailCarryNoSecret()
    {
        const QString email = QStringLiteral("pat.lee@mail.example");
        const QString otherDevice = QStringLiteral("TRKW5f0c2e9a1b7d4c3e8f6a0b1c2d3e4f5a");
        ScriptedHttpPeer service;
        // The profile also names a second device in its subscription list, so the report is tested
        // with an identifier that is not this device's own.
        service.answerPath("/v2/account/getUserProfile",
                           CannedAnswer::json(QStringLiteral(R"({"code":0,"message":"","data":{"id":"a1","email":"%1","name":"Patricia",)"
                                                             R"("subStatus":true,"expiryTime":1793952300000,"subscriptionList":[)"
                                                             R"({"id":"d1","uid":"%2","startTime":0,"expiryTime":1793952300000,"subscriptionStatus":false}]}})")
                                                  .arg(email, otherDevice)
                                                  .toUtf8()));
        ClientFixture client(QStringLiteral("en_US"), service.baseAddress());
        Registry &registry = Registry::instance();
        QTemporaryDir logs;
        // Started before the client takes up the secrets, so whatever it logs on the way is in the
        // file too.
        QVERIFY(LogRecorder::start(logs.path()));

        // The secrets, each where the client really holds it.
        const QString token = QStringLiteral("q8Zr-2mK_T4xw9Lp0aVbN3cYd7eFh1iGjKoMnPs5uQ");
        QVERIFY(await(registry.get<SettingsStore>().setToken(token)).ok());
        auto &account = registry.get<AccountController>();
        account.refreshProfile();
        // refreshProfile() returns before the answer has arrived, so the signed-in state is
        // polled.
        QTRY_VERIFY(account.signedIn());
        const auto identifier = await(registry.get<DeviceIdentifierManager>().deviceIdentifier());
        QVERIFY(identifier.ok());
        Address server;
        server.ip = QStringLiteral("203.0.113.7");
        server.port = 443;
        server.countryCode = QStringLiteral("GB");
        QVERIFY(await(registry.get<ConnectionController>().startTunnel(server)).ok());
        // The tunnel service may have received other requests as well, so the start request is
        // looked up by its method.
        const auto start = std::find_if(client.tunnelService.requests.cbegin(), client.tunnelService.requests.cend(),
                                        [](const auto &request) { return request.method == QLatin1String("start"); });
        QVERIFY(start != client.tunnelService.requests.cend());
        // The code and sign are taken from the configuration that was really sent, so the test
        // looks for the values in use and not for invented ones.
        const QString configText = start->arguments.value(QStringLiteral("config")).toString();
        const auto config = TunnelConfig::fromText(configText);
        QVERIFY2(config.ok(), qPrintable(config.error()));
        const Profile &profile = Profile::builtIn();
        // Nine values: the token, this device's identifier, the address, the other device, two
        // from the configuration and three from the built-in profile.
        const QStringList secrets = {token, identifier.value(), email, otherDevice, config->code, config->sign,
                                     profile.requestSalt, profile.codeKey, profile.signKey};

        // The same secrets in log lines, written through the handler into the file.
        for (const QString &secret : secrets)
            qCWarning(lcApp).noquote() << "held secret" << secret << "as written" << secret.toUpper();
        // The configuration goes in as one text, so the secrets inside it also have to be caught
        // within a larger whole.
        qCWarning(lcApp).noquote() << "the configuration" << configText;
        qCWarning(lcApp).noquote() << "encoded" << QUrl::toPercentEncoding(email);
        // A file that cannot be opened gives an empty array, which makes the control below fail
        // instead of letting the test pass on an empty log.
        const QByteArray onDisk = [&] {
            QFile file(RotatingLogFile(logs.path()).currentPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(onDisk.contains(token.toUtf8())); // the control: the log did carry them

        // Collected after the lines were written, so the report has to pick them up from the log
        // and scrub them.
        const DiagnosticsReport report = await(registry.get<DiagnosticsCollector>().collect());
        const QString text = report.toText();
        for (const QString &secret : secrets)
            QVERIFY2(!text.contains(secret, Qt::CaseInsensitive), qPrintable(secret + QStringLiteral(" in:\n") + text));
        // The markers prove that the secrets were met and replaced. Without them, a report that
        // simply left those parts out would pass as well.
        for (const char *marker : {"[token]", "[device-id]", "[email]", "[configuration]", "[key]"})
            QVERIFY2(text.contains(QLatin1String(marker)), marker);
        // Started here without the switch, so no state came back: the server it went to.
        QVERIFY(text.contains(QStringLiteral("Tunnel: disconnected (server: GB (203.0.113.7:443))")));
        QVERIFY(text.contains(QStringLiteral("System proxy: preference on")));
        QVERIFY(text.contains(QStringLiteral("Full-device mode: preference off, kill switch on; last reported: whole device no, internet blocked no")));
        // Each of the nine lines is still there: scrubbing changes the text within a line and does
        // not drop the line.
        QCOMPARE(report.logLines.filter(QStringLiteral("held secret")).size(), secrets.size());

        // The mail: the same report within its bound, the oldest log lines left out and said so.
        const QUrl mail = await(registry.get<Links>().feedbackMailAddress(report));
        // The bound applies to the encoded text, where one character can take three or more, so
        // the body is measured before it is decoded.
        const QString encodedBody = mail.toString(QUrl::FullyEncoded).section(QStringLiteral("&body="), 1);
        QVERIFY2(encodedBody.size() <= Links::maxEncodedBody, qPrintable(QString::number(encodedBody.size())));
        const QString body = QUrl::fromPercentEncoding(encodedBody.toUtf8());
        QVERIFY(body.contains(QStringLiteral("Tarnwick VPN diagnostics")));
        // This sentence shows that the report was too long for the mail and was really cut, so the
        // bound above was put to the test.
        QVERIFY(body.contains(QStringLiteral("left out to fit the mail")));
        // The mail's own head names this device, as it always has; nothing else of the secrets.
        QStringList notInTheMail = secrets;
        notInTheMail.removeOne(identifier.value());
        for (const QString &secret : std::as_const(notInTheMail))
            QVERIFY2(!body.contains(secret, Qt::CaseInsensitive), qPrintable(secret));
    }
};

QTEST_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
