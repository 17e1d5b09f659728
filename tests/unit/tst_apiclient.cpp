/*
 * Runs the API client against a scripted HTTP peer on the loopback address and checks both ends of
 * an exchange: what the peer received, and what the caller got back. A test queues its answers
 * first, then builds a ClientRig on the peer's address, sends through the client or an endpoint
 * wrapper, and blocks in await() until the outcome is there. Waits and time limits go through
 * Delays, whose scale init() sets again before a test runs, so seconds shrink to milliseconds.
 * Tests that look at log output swap in a message handler that fills one global list, which they
 * clear beforehand.
 */
#include "support/Await.h"
#include "support/MemorySecureStore.h"
#include "support/ScriptedHttpPeer.h"
#include "api/AccountApi.h"
#include "api/ApiClient.h"
#include "api/ServerApi.h"
#include "api/SubscriptionApi.h"
#include "Delays.h"
#include "device/DeviceIdentifierManager.h"
#include "support/FixedDevicePlatform.h"
#include "device/SettingsStore.h"

#include <QFile>
#include <QSslKey>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// QTest keeps data columns by meta type, so the types used as columns are declared here. The macro
// specialises a template and has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(PayloadKind)
Q_DECLARE_METATYPE(CannedAnswer)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The expected digest below holds for exactly this salt and identifier. Whoever changes one of
// them must compute the digest anew without the client, or the test would compare the client with
// itself.
const QString testSalt = QStringLiteral("Test-Salt#0123456789abcdefghijk!");
const QString testUid = QStringLiteral("TRKW0123456789abcdef0123456789abcdef");
// md5Hex(md5Hex(testUid) + testSalt), computed apart from the client.
const QString testChecksum = QStringLiteral("80192deb0d1475273d6ed7a95b5008d9");

/** A client over in-memory stores whose device identifier is `testUid`. */
struct ClientRig
{
    // An empty CA text means that no extra authority is passed on; the plain HTTP tests rely on
    // that default.
    explicit ClientRig(const QUrl &base, const QByteArray &trustedCaPem = {})
        : settings(std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat), secrets),
          client(ApiClient::Service{base, testSalt, trustedCaPem}, devices, settings, [this] {
              // The client runs this when the service rejects the sign-in. It leaves two traces,
              // the counter and the forgotten token, and envelopeIsUnwrapped compares both.
              ++signInRejections;
              settings.forgetToken();
          })
    {
        // The identifier has to be in the store before the first request is signed, since the
        // tests compare the uid and the checksum with the fixed values above. It goes straight
        // into the map, so no asynchronous write has to finish first.
        secrets.values.insert(DeviceIdentifierManager::storageKey(QStringLiteral("Test Machine")), testUid);
    }

    // QVERIFY returns from the function it stands in, so a failed store is recorded as a test
    // failure here, but the calling test still runs on.
    void setToken(const QString &token) { QVERIFY(await(settings.setToken(token)).ok()); }
    // Sends one small signed request and blocks until its result is known, re-sends included. The
    // kind names the payload the caller expects; an answer of another kind is a failure, so tests
    // that answer with a boolean or an array must pass it.
    ApiResult post(const QString &path, PayloadKind kind = PayloadKind::Object)
    {
        return await(client.post(path, {}, OrderedJsonObject().add(QStringLiteral("probe"), 1), kind));
    }

    // The order of these members matters: C++ builds them from top to bottom and destroys them in
    // reverse. The settings need the directory and the secrets, and the client needs the
    // identifier manager and the settings, so the client comes last and goes first, while all it
    // refers to is still alive.
    QTemporaryDir dir;
    MemorySecureStore secrets;
    FixedDevicePlatform platform;
    DeviceIdentifierManager devices{secrets, platform};
    SettingsStore settings;
    int signInRejections = 0;
    ApiClient client;
};

QByteArray commonFieldsText()
{
    return QStringLiteral("{\"checkSum\":\"%1\",\"uid\":\"%2\",\"language\":\"%3\",\"version\":1")
        .arg(testChecksum, testUid, ApiClient::languageTag())
        .toUtf8();
}

/** Calls one endpoint through its wrapper; gives the failure's text, empty on success. */
QString callEndpoint(ApiClient &client, const QString &endpoint)
{
    // The wrappers live on this stack frame. That is enough because every call below is awaited
    // before the function returns.
    AccountApi account(client);
    SubscriptionApi subscription(client);
    ServerApi servers(client);
    // The endpoints give outcomes of different types, so the lambda is generic and reduces them to
    // text. Empty stands for success, which means that a failure with an empty text would look
    // like one.
    const auto errorOf = [](const auto &outcome) { return outcome.ok() ? QString() : outcome.error(); };
    if (endpoint == u"sendCode")
        return errorOf(await(account.sendCode(QStringLiteral("a@b.example"))));
    if (endpoint == u"loginAndBind")
        return errorOf(await(account.loginAndBind(QStringLiteral("a@b.example"), QStringLiteral("123456"), QStringLiteral("Test Machine"))));
    if (endpoint == u"getUserProfile")
        return errorOf(await(account.getUserProfile()));
    if (endpoint == u"logout")
        return errorOf(await(account.logout()));
    // The uid to unbind differs from testUid, so a body that carried the device's own identifier
    // in its place would be noticed.
    if (endpoint == u"unBindDevice")
        return errorOf(await(account.unBindDevice(QStringLiteral("TRKWother"))));
    if (endpoint == u"delete")
        return errorOf(await(account.deleteAccount()));
    if (endpoint == u"getSubInfo")
        return errorOf(await(subscription.getSubInfo()));
    if (endpoint == u"getConfig")
        return errorOf(await(subscription.getConfig()));
    // Any name not matched above ends here. The data row calls it "servers"; a misspelt endpoint
    // name would ask for the server list too, and then fail on the path.
    return errorOf(await(servers.getAll()));
}

/** Measured gaps may run late by scheduling, and early by the coarse timer's 5 %. */
void verifyGap(qint64 measuredMs, std::chrono::milliseconds statedWait, const char *what)
{
    // Callers state the wait in real seconds and the scale is applied here. With a scale of 0.1, a
    // wait of 1 s is expected as 100 ms and accepted from 90 to 150 ms.
    const double expected = double(Delays::scaled(statedWait).count());
    QVERIFY2(measuredMs >= expected * 0.9 && measuredMs <= expected * 1.5,
             qPrintable(QStringLiteral("%1: %2 ms, expected about %3 ms").arg(what).arg(measuredMs).arg(expected)));
}

// A Qt message handler is a plain function pointer and cannot capture anything, so the lines have
// to go into a global. Tests clear it before they install the handler, or they would count lines
// of an earlier test.
QStringList g_logLines;
void collectLogLine(QtMsgType, const QMessageLogContext &, const QString &line)
{
    // The line is kept and not passed on, so nothing logged while this handler is installed
    // reaches the test output.
    g_logLines.append(line);
}

/** Awaits one request, then marks that it went on; `frame` lives exactly as long as this coroutine. */
QCoro::Task<> postThenMark(ApiClient &client, bool &wentOn, [[maybe_unused]] std::shared_ptr<int> frame)
{
    // The result is dropped, because the caller wants to know just whether the coroutine resumed.
    // The client and the flag are held by reference and must outlive the wait, whereas `frame` is
    // copied into the coroutine and raises its use count until the coroutine is destroyed.
    co_await client.post(QStringLiteral("/v2/probe"), {}, std::nullopt, PayloadKind::Object);
    // Reached after an answer as well as after a reported failure, so a set flag means "was
    // resumed", not "succeeded".
    wentOn = true;
}

// Gives the peer its certificate and private key; the matching authority comes from
// fixtureCaPem().
QSslConfiguration fixtureServerTls()
{
    // The build has to define the macro as a string literal, since it is joined to the path by the
    // compiler.
    const QString dir = QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/tls/");
    QFile certificate(dir + QStringLiteral("server.pem"));
    QFile key(dir + QStringLiteral("server.key"));
    // Aborts the whole run. Without its certificate the peer could not complete a handshake, and
    // the row that expects a TLS failure would then pass for the wrong reason.
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        qFatal("TLS fixtures missing");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificate.readAll()));
    // The algorithm has to match the key file: QSslKey gives a null key when asked to read a key
    // of another kind. A new fixture with an RSA key needs this argument changed as well.
    tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    return tls;
}

QByteArray fixtureCaPem()
{
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/tls/ca.pem"));
    // A file that cannot be read gives an empty text, the same value the unknown-CA row uses. The
    // row that trusts the authority then fails, so the loss does not go unnoticed.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// QTest runs the private slots as tests, and a slot whose name ends in _data fills the table for
// the slot it is named after. Peers and rigs are local to a test, so no queued answer or token
// carries over to the next row; the delay scale and the list of log lines are what the tests
// share.
class TestApiClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before every test and before each data row, so a test can choose a scale of
    // its own without putting the old one back.
    void init()
    {
        // Time limit 300 ms, re-sends after 50 and 100 ms.
        Delays::setScale(0.05);
    }

    // Needs no peer, because signing takes the identifier from the store and the salt from the
    // service description; the address is there just to fill the parameter.
    void checksumIsTheSaltedDoubleDigestOfTheUid()
    {
        ClientRig rig(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        QCOMPARE(rig.client.computeChecksum(testUid), testChecksum);
        const Outcome<CommonParams> common = await(rig.client.buildCommonParams());
        QVERIFY(common.ok());
        QCOMPARE(common->checkSum, testChecksum);
        QCOMPARE(common->uid, testUid);
        QCOMPARE(common->language, ApiClient::languageTag());
        QCOMPARE(common->version, 1);
        // Compares the text and not the values, which pins the order of the fields as well. The
        // brace closes the object that commonFieldsText() leaves open.
        QCOMPARE(common->toJson().toJson(), commonFieldsText() + '}');
    }

    // An unreadable identifier must end in a failure with the store's own text, not in fields with
    // an empty uid and a checksum made from it.
    void commonFieldsFailWhenTheDeviceIdentifierCannotBeRead()
    {
        ClientRig rig(QUrl(QStringLiteral("http://127.0.0.1:9/")));
        rig.secrets.broken = true;
        const Outcome<CommonParams> common = await(rig.client.buildCommonParams());
        QVERIFY(!common.ok());
        QCOMPARE(common.error(), QStringLiteral("store unavailable"));
    }

    // Covers signing under overlap and the token header on repeated requests. The token is stored
    // before the latency is raised, so that write is not slowed.
    void everyRequestIsSignedAlikeAndCarriesTheToken()
    {
        ScriptedHttpPeer peer;
        ClientRig rig(peer.baseAddress());
        rig.setToken(QStringLiteral("tok-123"));
        // Requests at start-up ask for the identifier together: they share one slow read.
        rig.secrets.latency = 20ms;
        // A QCoro task starts to run when its function is called, not when it is awaited. All
        // three calls are therefore under way before the first await below.
        std::vector<QCoro::Task<Outcome<CommonParams>>> signing;
        for (int i = 0; i < 3; ++i)
            signing.push_back(rig.client.buildCommonParams());
        for (auto &task : signing) {
            // Tasks can be moved but not copied, so each is handed over to await(); the others
            // move on while the event loop runs.
            const Outcome<CommonParams> common = await(std::move(task));
            QVERIFY(common.ok());
            QCOMPARE(common->uid, testUid);
            QCOMPARE(common->checkSum, testChecksum);
        }
        for (int i = 0; i < 2; ++i) {
            // A bare "true" has no envelope around it and is the payload itself, which is why the
            // request has to ask for a boolean.
            peer.enqueue(CannedAnswer::json("true"));
            QVERIFY(rig.post(QStringLiteral("/v2/probe"), PayloadKind::Boolean).ok());
        }
        QCOMPARE(peer.requests().size(), 2);
        for (const ReceivedRequest &request : peer.requests())
            QCOMPARE(request.header("token"), QByteArray("tok-123"));
    }

    void addressJoinsWithOneSlash_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::addRow("site root and absolute path") << "https://api.example/" << "/v2/account/sendCode" << "https://api.example/v2/account/sendCode";
        QTest::addRow("base below the root") << "https://api.example/svc/" << "/v2/a" << "https://api.example/svc/v2/a";
        QTest::addRow("base without slash") << "https://api.example" << "/v2/a" << "https://api.example/v2/a";
        QTest::addRow("path without slash") << "https://api.example/" << "v2/a" << "https://api.example/v2/a";
    }
    void addressJoinsWithOneSlash()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(ApiClient::joinAddress(QUrl(base), path).toString(), address);
    }

    void languageTagIsLanguageAndCountry_data()
    {
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<QString>("tag");
        QTest::addRow("French in France") << "fr-FR" << "fr_FR";
        QTest::addRow("underscore form") << "de_DE" << "de_DE";
        // The script is left out, so the country is not simply the second part of the name.
        QTest::addRow("with a script") << "zh-Hant-TW" << "zh_TW";
        // A region may be three digits, so a check for two letters would lose it.
        QTest::addRow("region by number") << "es-419" << "es_419";
        QTest::addRow("lower-case country") << "en-gb" << "en_GB";
        QTest::addRow("POSIX form with encoding") << "ja_JP.UTF-8" << "ja_JP";
        // A missing country is written as the word "null" and not left out; the service gets
        // "en_null".
        QTest::addRow("no country") << "en" << "en_null";
        QTest::addRow("script but no country") << "sr-Latn" << "sr_null";
    }
    void languageTagIsLanguageAndCountry()
    {
        QFETCH(QString, localeName);
        QFETCH(QString, tag);
        // Takes the locale's name as an argument, so the result does not depend on the machine
        // that runs the test.
        QCOMPARE(LanguageHeaderStage::languageTagOf(localeName), tag);
    }

    // One row per endpoint wrapper. The payload column holds the least each wrapper can decode, as
    // the test also requires the call to succeed.
    void endpointsSendTheirPathBodyAndHeaders_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("ownFields"); // after the common fields; "none" for no body
        QTest::addColumn<bool>("cached");
        QTest::addColumn<QByteArray>("payload");
        // The own fields begin with a comma because they continue the open object from
        // commonFieldsText(). Rows without own fields hold just the closing brace.
        QTest::addRow("sendCode") << "sendCode" << QByteArray("/v2/account/sendCode")
                                  << QByteArray(R"(,"email":"a@b.example"})") << false << QByteArray("true");
        QTest::addRow("loginAndBind") << "loginAndBind" << QByteArray("/v2/account/loginAndBind")
                                      << QByteArray(R"(,"email":"a@b.example","code":"123456","deviceName":"Test Machine"})")
                                      << false << QByteArray(R"({"token":"t"})");
        QTest::addRow("getUserProfile") << "getUserProfile" << QByteArray("/v2/account/getUserProfile") << QByteArray("}") << true
                                        << QByteArray(R"({"id":"a","subStatus":false,"expiryTime":0})");
        // The payload is false and the call still has to succeed: logout does not take the boolean
        // for a verdict.
        QTest::addRow("logout") << "logout" << QByteArray("/v2/account/logout") << QByteArray("}") << false << QByteArray("false");
        QTest::addRow("unBindDevice: version 1 and the given uid")
            << "unBindDevice" << QByteArray("/v2/account/unBindDevice") << QByteArray(R"(,"unBindUid":"TRKWother"})") << true
            << QByteArray("true");
        QTest::addRow("delete") << "delete" << QByteArray("/v2/account/delete") << QByteArray("}") << false << QByteArray("true");
        QTest::addRow("getSubInfo") << "getSubInfo" << QByteArray("/v2/subscription/getSubInfo") << QByteArray("}") << false
                                    << QByteArray(R"({"id":"s","uid":"u","startTime":0,"expiryTime":1,"subscriptionStatus":true})");
        QTest::addRow("getConfig") << "getConfig" << QByteArray("/v2/subscription/getConfig") << QByteArray("}") << true
                                   << QByteArray("{}");
        // "servers" matches none of the names in callEndpoint and so reaches its last line. "none"
        // is a marker that the test turns into an empty body, not text that is sent.
        QTest::addRow("server list: unsigned, no body") << "servers" << QByteArray("/v2/Server/u2/all") << QByteArray("none") << true
                                                        << QByteArray(R"([{"ip":"1.2.3.4","port":443,"countryCode":"DE","vip":false}])");
    }
    void endpointsSendTheirPathBodyAndHeaders()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, ownFields);
        QFETCH(bool, cached);
        QFETCH(QByteArray, payload);
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json(R"({"code":0,"data":)" + payload + "}"));
        ClientRig rig(peer.baseAddress());
        rig.setToken(QStringLiteral("tok-123"));

        // Comparing the failure's text with an empty one, instead of checking a flag, makes the
        // test output show the reason when a call fails.
        QCOMPARE(callEndpoint(rig.client, endpoint), QString());

        // Has to come before constFirst(), which needs a list that is not empty. It also shows
        // that a successful call was sent once.
        QCOMPARE(peer.requests().size(), 1);
        const ReceivedRequest &request = peer.requests().constFirst();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, path);
        QCOMPARE(request.body, ownFields == "none" ? QByteArray() : commonFieldsText() + ownFields);
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept-Language"), ApiClient::languageTag().toUtf8());
        // Applies to the server list too: its request has no signed body but still carries the
        // token.
        QCOMPARE(request.header("token"), QByteArray("tok-123"));
        // A row that is not cached expects the header to be absent; an empty value would not be
        // equal to no value.
        QCOMPARE(request.header("Cache-Control"), cached ? std::optional<QByteArray>("public, max-age=60") : std::nullopt);
    }

    // Tells two kinds of bad entry apart: a port out of range costs one server and a warning,
    // while a missing field or a wrong type fails the whole list.
    void serverListKeepsTheServiceOrder_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("servers"); // the text forms joined by "; ", or the failure's text
        QTest::addColumn<QString>("log");     // the line that tells of a server left out
        // The port 443.9 is cut to 443, not rounded, and the country code "de" keeps its lower
        // case. Sorting by address or country would swap the two entries and fail the row.
        QTest::addRow("in the service's order")
            << QByteArray(R"([{"ip":"b.example","port":2,"countryCode":"US","vip":true},{"ip":"1.2.3.4","port":443.9,"name":"A","countryCode":"de","vip":false}])")
            << "Address{ip: b.example, port: 2, countryCode: US, vip: true}; Address{ip: 1.2.3.4, port: 443, countryCode: de, vip: false}" << "";
        QTest::addRow("empty") << QByteArray("[]") << "" << "";
        // The index in the text counts from 0, so "item 1" is the second server. The valid first
        // one is not returned either.
        QTest::addRow("one bad server fails the list")
            << QByteArray(R"([{"ip":"b.example","port":2,"countryCode":"US","vip":true},{"ip":"a","port":"1","countryCode":"DE","vip":false}])")
            << R"(Server list item 1: Address: "port" must be a number, not a text)" << "";
        QTest::addRow("not a list") << QByteArray(R"({"ip":"a"})") << "The service's payload must be an array, not an object" << "";
        // Covers the upper edge from both sides: 65535 is kept and 70000 is not.
        QTest::addRow("a port above 65535 leaves out only that server")
            << QByteArray(R"([{"ip":"b.example","port":70000,"countryCode":"US","vip":true},{"ip":"c.example","port":65535,"countryCode":"FR","vip":false}])")
            << "Address{ip: c.example, port: 65535, countryCode: FR, vip: false}"
            << R"(Leaving out the server b.example from the list: Address: "port" 70000 is out of range)";
        // Covers the lower edge: port 0 still counts as in range, and -1 is the first value below
        // it.
        QTest::addRow("a negative port leaves out only that server")
            << QByteArray(R"([{"ip":"c.example","port":0,"countryCode":"FR","vip":false},{"ip":"b.example","port":-1,"countryCode":"US","vip":true}])")
            << "Address{ip: c.example, port: 0, countryCode: FR, vip: false}"
            << R"(Leaving out the server b.example from the list: Address: "port" -1 is out of range)";
        // The range has to be checked while the port is still a floating-point number, because C++
        // leaves the conversion of such a large double to an integer undefined.
        QTest::addRow("a port beyond any integer leaves out only that server")
            << QByteArray(R"([{"ip":"b.example","port":1e300,"countryCode":"US","vip":true},{"ip":"c.example","port":8443,"countryCode":"FR","vip":false}])")
            << "Address{ip: c.example, port: 8443, countryCode: FR, vip: false}"
            << R"(Leaving out the server b.example from the list: Address: "port" 1e+300 is out of range)";
        // The entry has two faults, and the missing address outweighs the odd port. Were the port
        // judged first, the server would be skipped and the list would come back empty, without an
        // error.
        QTest::addRow("an odd port does not excuse a missing field")
            << QByteArray(R"([{"port":70000,"countryCode":"US","vip":true}])") << R"(Server list item 0: Address: "ip" is required but missing)" << "";
    }
    void serverListKeepsTheServiceOrder()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, servers);
        QFETCH(QString, log);
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json(R"({"code":0,"data":)" + payload + "}"));
        ClientRig rig(peer.baseAddress());
        // Has to be set up before the request, as it applies to messages still to come. It also
        // makes the test fail when the warning does not appear, so it is left out for rows that
        // expect none.
        if (!log.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, qPrintable(log));
        const Outcome<QList<Address>> list = await(ServerApi(rig.client).getAll());
        QStringList texts;
        if (list.ok()) {
            for (const Address &address : list.value())
                texts.append(address.toString());
        }
        // One column serves both outcomes: the joined servers on success, the error otherwise. An
        // unexpected failure therefore shows its text in the comparison.
        QCOMPARE(list.ok() ? texts.join(QStringLiteral("; ")) : list.error(), servers);
    }

    void serverListIsTakenUpToItsCap_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("error"); // empty: taken whole
        QTest::addRow("at the cap") << ServerApi::maxServers << "";
        // The numbers are written out in the expected text, so a change of maxServers needs a
        // change here as well.
        QTest::addRow("one more") << ServerApi::maxServers + 1 << "The server list has 2001 servers; at most 2000 are taken";
    }
    void serverListIsTakenUpToItsCap()
    {
        QFETCH(qsizetype, count);
        QFETCH(QString, error);
        QByteArrayList items;
        for (qsizetype i = 0; i < count; ++i)
            items.append(QStringLiteral(R"({"ip":"10.0.%1.%2","port":443,"countryCode":"GB","vip":false})").arg(i / 250).arg(i % 250 + 1).toUtf8());
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json(R"({"code":0,"data":[)" + items.join(',') + "]}"));
        ClientRig rig(peer.baseAddress());
        const Outcome<QList<Address>> list = await(ServerApi(rig.client).getAll());
        if (error.isEmpty())
            QVERIFY2(list.ok() && list->size() == count, qPrintable(list.error()));
        else
            QCOMPARE(list.ok() ? QString() : list.error(), error);
    }

    // Storing succeeds for all of these texts, as rig.setToken() checks it. What is tested is the
    // choice made when the header is written.
    void tokenHeaderOnlyForATokenWithText_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<std::optional<QByteArray>>("header");
        QTest::addRow("a token") << "abc.def" << std::optional<QByteArray>("abc.def");
        QTest::addRow("no token") << "" << std::optional<QByteArray>();
        QTest::addRow("only spaces") << "   " << std::optional<QByteArray>();
        QTest::addRow("only white space") << "\t\n " << std::optional<QByteArray>();
        // Sent as it is, the text would end the token's line and begin a header of its own. The
        // expected result is no token header at all, not one cut off at the break.
        QTest::addRow("a line break would add a header") << "abc\r\nX-Injected: 1" << std::optional<QByteArray>();
    }
    void tokenHeaderOnlyForATokenWithText()
    {
        QFETCH(QString, token);
        QFETCH(std::optional<QByteArray>, header);
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json(R"({"code":0,"data":{}})"));
        ClientRig rig(peer.baseAddress());
        rig.setToken(token);
        QVERIFY(rig.post(QStringLiteral("/v2/probe")).ok());
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.requests().constFirst().header("token"), header);
        // Looks for the second line of the token under its own name, since a missing token header
        // alone would not show that nothing else slipped in.
        QCOMPARE(peer.requests().constFirst().header("X-Injected"), std::nullopt);
    }

    void endpointHeadersMergeWithTheDefaults()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json("true"));
        ClientRig rig(peer.baseAddress());
        // The lower-case name has to replace the client's default Content-Type, since header names
        // are equal without regard to case. A header with no value is one that must not be sent.
        const EndpointHeaders headers{{QStringLiteral("content-type"), QStringLiteral("application/json; charset=utf-8")},
                                      {QStringLiteral("X-Dropped"), std::nullopt}};
        QVERIFY(await(rig.client.post(QStringLiteral("/v2/probe"), headers, std::nullopt, PayloadKind::Boolean)).ok());
        const ReceivedRequest &request = peer.requests().constFirst();
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.header("X-Dropped"), std::nullopt);
        // header() gives back a single value and would hide a second Content-Type, so the raw list
        // is counted.
        const auto contentTypes = std::count_if(request.headers.begin(), request.headers.end(), [](const auto &header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
        });
        QCOMPARE(contentTypes, 1);
    }

    // The rows fall into three groups: payloads, decoding failures without an ApiError, and
    // ApiErrors with a code. In successful rows the code column is not used.
    void envelopeIsUnwrapped_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<PayloadKind>("kind");
        QTest::addColumn<QByteArray>("payload"); // the payload as JSON text, when the call succeeds
        QTest::addColumn<qint64>("code");        // the ApiError's code; -1 for a decoding failure
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("signInRejections");
        QTest::addRow("code 0 with true") << QByteArray(R"({"code":0,"data":true})") << PayloadKind::Boolean << QByteArray("true")
                                          << qint64(0) << "" << 0;
        QTest::addRow("code 0 with an object") << QByteArray(R"({"code":0,"message":"ok","data":{"a":[1]}})") << PayloadKind::Object
                                               << QByteArray(R"({"a":[1]})") << qint64(0) << "" << 0;
        // A payload that is absent and one that is null, in the next row, count as the same
        // failure, whatever kind was asked for.
        QTest::addRow("code 0 without data") << QByteArray(R"({"code":0})") << PayloadKind::Boolean << QByteArray() << qint64(-1)
                                             << "The service's answer carries no payload" << 0;
        QTest::addRow("code 0 with null data") << QByteArray(R"({"code":0,"data":null})") << PayloadKind::Object << QByteArray()
                                               << qint64(-1) << "The service's answer carries no payload" << 0;
        QTest::addRow("payload of another kind") << QByteArray(R"({"code":0,"data":[true]})") << PayloadKind::Object << QByteArray()
                                                 << qint64(-1) << "The service's payload must be an object, not an array" << 0;
        // The error text is the message with a space in front. When there is no message the space
        // remains, which is why later rows expect " " and not an empty text.
        QTest::addRow("refusal with a message") << QByteArray(R"({"code":1003,"message":"Code expired"})") << PayloadKind::Boolean
                                                << QByteArray() << qint64(1003) << " Code expired" << 0;
        // The code decides alone: "data" is true and of the wanted kind, yet the result is a
        // refusal.
        QTest::addRow("refusal with a null message") << QByteArray(R"({"code":7,"message":null,"data":true})") << PayloadKind::Boolean
                                                     << QByteArray() << qint64(7) << " " << 0;
        // This code inside an answer with HTTP status 200 is what runs the rejection callback. An
        // HTTP status of 401 does not, as failuresInTransitBecomeApiErrors checks.
        QTest::addRow("code 401 forgets the sign-in") << QByteArray(R"({"code":401,"message":"Signed out"})") << PayloadKind::Object
                                                      << QByteArray() << qint64(401) << " Signed out" << 1;
        QTest::addRow("code 401 without a message") << QByteArray(R"({"code":401})") << PayloadKind::Object << QByteArray()
                                                    << qint64(401) << " " << 1;
        QTest::addRow("code 401 with a null message") << QByteArray(R"({"code":401,"message":null})") << PayloadKind::Object
                                                      << QByteArray() << qint64(401) << " " << 1;
        // A message of the wrong type is read as an empty one. If it made the envelope malformed,
        // the code 401 would be lost and the user would stay signed in with a rejected token.
        QTest::addRow("code 401 with a number for a message") << QByteArray(R"({"code":401,"message":17})") << PayloadKind::Object
                                                              << QByteArray() << qint64(401) << " " << 1;
        QTest::addRow("code 401 with an object for a message") << QByteArray(R"({"code":401,"message":{"text":"x"}})")
                                                               << PayloadKind::Object << QByteArray() << qint64(401) << " " << 1;
        // Only an object at the top can be an envelope; a "code" inside an array's items is
        // ordinary data.
        QTest::addRow("an array is the payload") << QByteArray(R"([{"code":1}])") << PayloadKind::Array << QByteArray(R"([{"code":1}])")
                                                 << qint64(0) << "" << 0;
        // Without "code" the object is the payload, even though it has the envelope's other two
        // names. The expected text lists "data" first because QJsonObject sorts its keys.
        QTest::addRow("an object without code is the payload") << QByteArray(R"({"message":"hi","data":1})") << PayloadKind::Object
                                                               << QByteArray(R"({"data":1,"message":"hi"})") << qint64(0) << "" << 0;
        QTest::addRow("a bare boolean is the payload") << QByteArray(" true ") << PayloadKind::Boolean << QByteArray("true") << qint64(0)
                                                       << "" << 0;
        // The text "0" is not converted to a number. Unlike the decoding failures above, a
        // malformed envelope does give an ApiError, here with the code 200.
        QTest::addRow("a code that is no number") << QByteArray(R"({"code":"0","data":true})") << PayloadKind::Boolean << QByteArray()
                                                  << qint64(200)
                                                  << R"( The service's answer is malformed (ApiResponse: "code" must be a number, not a text))"
                                                  << 0;
    }
    void envelopeIsUnwrapped()
    {
        QFETCH(QByteArray, body);
        QFETCH(PayloadKind, kind);
        QFETCH(QByteArray, payload);
        QFETCH(qint64, code);
        QFETCH(QString, text);
        QFETCH(int, signInRejections);
        ScriptedHttpPeer peer;
        peer.enqueue(CannedAnswer::json(body));
        ClientRig rig(peer.baseAddress());
        rig.setToken(QStringLiteral("tok-123"));

        const ApiResult result = rig.post(QStringLiteral("/v2/probe"), kind);

        QCOMPARE(peer.requests().size(), 1); // a refusal is never sent again
        // An empty text column means that the row expects success, so a separate column for it is
        // not needed.
        QCOMPARE(result.ok(), text.isEmpty());
        QCOMPARE(result.errorText(), text);
        if (result.ok())
            QCOMPARE(OrderedJsonObject::valueText(result.payload()), payload);
        // Reduces both sides to one number. A refusal compares 1003 with 1003; a decoding failure
        // has no ApiError and gives -1, as its row states; a success gives -1 on both sides,
        // whatever the row holds.
        QCOMPARE(result.apiError() ? result.apiError()->code : -1, result.ok() ? -1 : code);
        QCOMPARE(rig.signInRejections, signInRejections);
        // The count of rejections serves as a condition too: after one rejection the stored token
        // must be gone, and after none it must be untouched.
        QCOMPARE(await(rig.settings.token()), signInRejections ? QString() : QStringLiteral("tok-123"));
    }

    // Each row queues as many answers as it expects attempts. Server errors and broken connections
    // are sent again; other statuses and unreadable bodies are not.
    void failuresInTransitBecomeApiErrors_data()
    {
        QTest::addColumn<QList<CannedAnswer>>("answers");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<QString>("text"); // empty: any text
        const auto times = [](int count, const CannedAnswer &answer) { return QList<CannedAnswer>(count, answer); };
        // Three attempts are the first request and two re-sends. After the last one the caller
        // gets the text of that last failure.
        QTest::addRow("503 on every attempt: sent three times") << times(3, CannedAnswer::json("{}", 503)) << 3 << false
                                                                 << " The service answered with HTTP status 503";
        QTest::addRow("503 then an answer: the re-send's answer counts")
            << QList<CannedAnswer>{CannedAnswer::json("{}", 503), CannedAnswer::json(R"({"code":0,"data":{}})")} << 2 << true << "";
        QTest::addRow("404: sent once") << times(1, CannedAnswer::json("{}", 404)) << 1 << false
                                        << " The service answered with HTTP status 404";
        // The HTTP status is judged before the body, so the 401 in the envelope has no effect
        // here. The test then finds the token still stored and the callback not run.
        QTest::addRow("HTTP 401 keeps the sign-in") << times(1, CannedAnswer::json(R"({"code":401,"message":"x"})", 401)) << 1 << false
                                                    << " The service answered with HTTP status 401";
        // The target is another loopback address. A client that followed it would report the
        // outcome of that second request and not the status 302.
        QTest::addRow("redirect is not followed")
            << times(1, CannedAnswer::raw("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.2:1/v2/probe\r\nContent-Length: 0\r\n\r\n"))
            << 1 << false << " The service answered with HTTP status 302";
        QTest::addRow("garbage body") << times(1, CannedAnswer::json("<html>oops</html>")) << 1 << false
                                      << " The service's answer is not JSON (illegal number)";
        QTest::addRow("empty body") << times(1, CannedAnswer::json("")) << 1 << false << " The service's answer is not one JSON value";
        // Without a declared length the end of the connection is a proper end of the body. The cut
        // shows up in the JSON parser, and such a failure is not sent again.
        QTest::addRow("truncated JSON")
            << times(1, CannedAnswer::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"code\":0,\"da")) << 1 << false
            << " The service's answer is not JSON (unterminated string)";
        QTest::addRow("two JSON values") << times(1, CannedAnswer::json("1,2")) << 1 << false
                                         << " The service's answer is not one JSON value";
        // The brackets are balanced, so the text is valid JSON apart from its depth. Qt's parser
        // gives up at its nesting limit and reports an error.
        QTest::addRow("10,000 levels deep") << times(1, CannedAnswer::json(QByteArray(10000, '[') + QByteArray(10000, ']'))) << 1
                                            << false << " The service's answer is not JSON (too deeply nested document)";
        // Just 9 of the 100 declared bytes arrive, so the network layer itself sees the break, and
        // the request is sent again. The wording comes from Qt and is not compared.
        QTest::addRow("broken off before the declared length: sent three times")
            << times(3, CannedAnswer::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"code\":0")) << 3 << false << "";
    }
    void failuresInTransitBecomeApiErrors()
    {
        QFETCH(QList<CannedAnswer>, answers);
        QFETCH(int, attempts);
        QFETCH(bool, succeeds);
        QFETCH(QString, text);
        ScriptedHttpPeer peer;
        for (const CannedAnswer &answer : answers)
            peer.enqueue(answer);
        ClientRig rig(peer.baseAddress());
        rig.setToken(QStringLiteral("tok-123"));

        const ApiResult result = rig.post(QStringLiteral("/v2/probe"));

        QCOMPARE(peer.requests().size(), attempts);
        QCOMPARE(result.ok(), succeeds);
        if (!succeeds) {
            QVERIFY(result.apiError());
            // Failures of the status, the connection and the parser share this one code, so
            // callers can tell them from a refusal by the service, which carries the service's own
            // code.
            QCOMPARE(result.apiError()->code, ApiError::transitCode);
            QVERIFY(!result.apiError()->message.isEmpty());
            if (!text.isEmpty())
                QCOMPARE(result.errorText(), text);
        }
        // None of these failures says anything about the sign-in, so the token has to survive
        // every row.
        QCOMPARE(rig.signInRejections, 0);
        QCOMPARE(await(rig.settings.token()), QStringLiteral("tok-123"));
    }

    void noConnectionIsSentThreeTimesThenFails()
    {
        // Listening on port 0 lets the system pick a free port. Once the server is closed nobody
        // listens there, and a connection to it is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const QUrl base(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
        closed.close();
        ClientRig rig(base);
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectLogLine);
        const ApiResult result = rig.post(QStringLiteral("/v2/probe"));
        qInstallMessageHandler(previous);
        QVERIFY(result.apiError());
        QCOMPARE(result.apiError()->code, ApiError::transitCode);
        QVERIFY(!result.apiError()->message.isEmpty());
        // There is no peer to count requests, so the attempts are read from the log: two re-sends
        // make three attempts.
        QCOMPARE(g_logLines.filter(QStringLiteral("Re-sending /v2/probe")).size(), 2);
    }

    // The client can be destroyed at two different moments: while a request is on the wire, and
    // while none is and a timer holds the next one.
    void aClientThatGoesLeavesNoRequestBehind_data()
    {
        QTest::addColumn<CannedAnswer>("answer");
        QTest::addColumn<bool>("resendAnnounced");
        QTest::addRow("in flight") << CannedAnswer::never() << false;
        QTest::addRow("waiting to be re-sent") << CannedAnswer::json("{}", 503) << true;
    }
    void aClientThatGoesLeavesNoRequestBehind()
    {
        QFETCH(CannedAnswer, answer);
        QFETCH(bool, resendAnnounced);
        // Time limit 1.2 s, re-sends after 200 and 400 ms: time enough to go while the request waits.
        Delays::setScale(0.2);
        ScriptedHttpPeer peer;
        // Queues an answer for the first request and for every possible re-send, so a request that
        // outlived its client would be answered and counted.
        for (int i = 0; i <= RetryStage::maxResends; ++i)
            peer.enqueue(answer);
        ClientRig rig(peer.baseAddress());
        // A client of its own, apart from the rig's, so that it can be destroyed while the stores
        // it refers to live on.
        auto client = std::make_unique<ApiClient>(ApiClient::Service{peer.baseAddress(), testSalt, {}}, rig.devices,
                                                  rig.settings, [] {});
        bool wentOn = false;
        auto frame = std::make_shared<int>();
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectLogLine);
        // The returned task is dropped. A QCoro coroutine goes on without it, so from here the
        // coroutine's end depends on the client.
        postThenMark(*client, wentOn, frame);
        // The request must have reached the peer before the client goes; otherwise the test would
        // destroy a client that had sent nothing.
        QVERIFY(QTest::qWaitFor([&] { return peer.requests().size() == 1; }, 5000));
        // Waits for the announcement in the log, because the peer cannot see that a 503 was read.
        // From then on the client sits in the 200 ms wait before its first re-send.
        if (resendAnnounced)
            QVERIFY(QTest::qWaitFor([] { return !g_logLines.filter(QStringLiteral("Re-sending /v2/probe")).isEmpty(); }, 5000));

        client.reset();
        // The caller's coroutine ended with the client, without taking another step.
        QCOMPARE(frame.use_count(), 1);
        // Covers the receive limit and both waits: 6 s + 3 s at a scale of 0.2 makes 1800 ms. An
        // unanswered request that survived would time out at 1200 ms and come again at about 1400
        // ms, inside this span.
        QTest::qWait(int(Delays::scaled(HttpLimits().receive + 3s).count()));
        qInstallMessageHandler(previous);
        QVERIFY(!wentOn);
        QCOMPARE(peer.requests().size(), 1);
    }

    void resendsWaitOneThenTwoSeconds()
    {
        // Coarser than the default scale: the waits become 100 and 200 ms, and the tolerance of
        // verifyGap() leaves tens of milliseconds for scheduling.
        Delays::setScale(0.1);
        ScriptedHttpPeer peer;
        for (int i = 0; i < 3; ++i)
            peer.enqueue(CannedAnswer::json("{}", 503));
        ClientRig rig(peer.baseAddress());
        QVERIFY(!rig.post(QStringLiteral("/v2/probe")).ok());
        const auto &requests = peer.requests();
        QCOMPARE(requests.size(), 3);
        // The times are taken when the requests arrive at the peer, so the gap holds one short
        // exchange besides the wait. It is accepted from 90 to 150 ms, the second one from 180 to
        // 300 ms.
        verifyGap(requests[1].atMs - requests[0].atMs, 1s, "first re-send");
        verifyGap(requests[2].atMs - requests[1].atMs, 2s, "second re-send");
    }

    void anAnswerThatNeverComesIsSentThreeTimes()
    {
        // Time limit 120 ms, re-sends 20 and 40 ms after each failure.
        Delays::setScale(0.02);
        ScriptedHttpPeer peer;
        for (int i = 0; i < 3; ++i)
            peer.enqueue(CannedAnswer::never());
        ClientRig rig(peer.baseAddress());
        const ApiResult result = rig.post(QStringLiteral("/v2/probe"));
        // The text names the unscaled limit, so it still reads 6 seconds although the test waits
        // 120 ms.
        QCOMPARE(result.errorText(), QStringLiteral(" The service did not answer within 6 seconds"));
        const auto &requests = peer.requests();
        QCOMPARE(requests.size(), 3);
        // The peer sees the limit and the wait as one gap: 7 s at a scale of 0.02 is 140 ms, and 8
        // s for the third attempt is 160 ms.
        verifyGap(requests[1].atMs - requests[0].atMs, 6s + 1s, "second attempt");
        verifyGap(requests[2].atMs - requests[1].atMs, 6s + 2s, "third attempt");
    }

    void receiveLimitAppliesBetweenPiecesOfTheBody_data()
    {
        QTest::addColumn<int>("gapPercentOfLimit");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<bool>("succeeds");
        // Five pieces 30 % of the limit apart: the whole body takes longer than the limit,
        // with room for a busy machine between any two pieces.
        QTest::addRow("steady pieces outlast the limit in total") << 30 << 1 << true;
        // The gap is three times the limit, so every attempt runs out before its first piece of
        // body, and the request is sent the full three times.
        QTest::addRow("a stalled body") << 300 << 3 << false;
    }
    void receiveLimitAppliesBetweenPiecesOfTheBody()
    {
        QFETCH(int, gapPercentOfLimit);
        QFETCH(int, attempts);
        QFETCH(bool, succeeds);
        Delays::setScale(0.05); // a limit of 300 ms
        // With 30 percent the gap is 90 ms, and five of them take 450 ms, beyond the limit of 300
        // ms. That row can pass only if the limit starts anew with each piece. With 300 percent a
        // single gap is 900 ms.
        const auto gap = Delays::scaled(6s) * gapPercentOfLimit / 100;
        ScriptedHttpPeer peer;
        for (int i = 0; i < attempts; ++i)
            peer.enqueue(CannedAnswer::inPieces(R"({"code":0,"data":{"padding":"0123456789"}})", 5, gap));
        ClientRig rig(peer.baseAddress());
        const ApiResult result = rig.post(QStringLiteral("/v2/probe"));
        QCOMPARE(peer.requests().size(), attempts);
        QCOMPARE(result.ok(), succeeds);
        if (!succeeds)
            QCOMPARE(result.errorText(), QStringLiteral(" The service did not answer within 6 seconds"));
    }

    void answerBodiesAreBoundedAt8MiB_data()
    {
        constexpr qsizetype bound = 8 * 1024 * 1024;
        const QByteArray head = "{\"code\":0,\"data\":[\"";
        const QByteArray tail = "\"]}";
        // Fills the body to the exact byte: 8388608 less 19 for the head and 3 for the tail leaves
        // 8388586 times "x". It stays valid JSON, so the largest accepted answer is also parsed.
        const QByteArray exactly = head + QByteArray(bound - head.size() - tail.size(), 'x') + tail;
        QTest::addColumn<CannedAnswer>("answer");
        QTest::addColumn<QString>("text");
        QTest::addRow("exactly 8 MiB is read") << CannedAnswer::json(exactly) << "";
        // The extra byte is a space, which JSON allows after a value, so the size is the one thing
        // wrong. The peer declares the length in its header.
        QTest::addRow("declared longer") << CannedAnswer::json(exactly + ' ') << " The service's answer is larger than 8 MiB";
        // Nothing announces the size here, so the client has to count the bytes as they arrive.
        // The body is again one byte too long.
        QTest::addRow("longer without a declared length")
            << CannedAnswer::raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + exactly + ' ')
            << " The service's answer is larger than 8 MiB";
        // The peer would stop by itself at 64 MiB, which keeps the test finite even if the client
        // went on reading.
        QTest::addRow("endless") << CannedAnswer::endless(qint64(64) * 1024 * 1024) << " The service's answer is larger than 8 MiB";
    }
    void answerBodiesAreBoundedAt8MiB()
    {
        QFETCH(CannedAnswer, answer);
        QFETCH(QString, text);
        ScriptedHttpPeer peer;
        peer.enqueue(answer);
        ClientRig rig(peer.baseAddress());
        const ApiResult result = rig.post(QStringLiteral("/v2/probe"), PayloadKind::Array);
        // An answer that is too large is not asked for again, unlike one that breaks off.
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(result.errorText(), text);
        // The limit for the peer is half of its 64 MiB, well above the 8 MiB bound, because bytes
        // already written may still sit in socket buffers when the client stops.
        if (answer.kind == CannedAnswer::Kind::Endless) {
            // The client stopped reading at the bound: the peer could not write much more than it.
            QVERIFY2(peer.streamedBytes() < answer.endlessLimit / 2, qPrintable(QString::number(peer.streamedBytes())));
        }
    }

    // Drives two kinds of failure through the log, one in transit with re-sends and one refusal.
    // The first call uses up the three 503 answers and the second gets the 401 envelope, four
    // requests in all.
    void logsNeverCarryTheTokenOrABody()
    {
        ScriptedHttpPeer peer;
        for (int i = 0; i < 3; ++i)
            peer.enqueue(CannedAnswer::json("{}", 503));
        peer.enqueue(CannedAnswer::json(R"({"code":401,"message":"Signed out"})"));
        ClientRig rig(peer.baseAddress());
        rig.setToken(QStringLiteral("tok-SECRET-1"));
        // Both the token and the mail address contain "SECRET", so a single search finds either of
        // them in a log line.
        const auto sendCode = [&rig] { return await(AccountApi(rig.client).sendCode(QStringLiteral("SECRET@mail.example"))); };
        g_logLines.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectLogLine);
        const Outcome<void> inTransit = sendCode();
        const Outcome<void> refused = sendCode();
        qInstallMessageHandler(previous);
        QVERIFY(!inTransit.ok());
        QCOMPARE(refused.error(), QStringLiteral(" Signed out"));
        QCOMPARE(peer.requests().size(), 4);
        // Shows that the requests were logged at all. Without it the two checks for absence below
        // would also pass on an empty log.
        QVERIFY(!g_logLines.filter(QStringLiteral("/v2/account/sendCode")).isEmpty());
        QCOMPARE(g_logLines.filter(QStringLiteral("SECRET")), QStringList());
        // The checksum stands in for the rest of the signed body, which holds no other text with
        // "SECRET" than the address.
        QCOMPARE(g_logLines.filter(testChecksum), QStringList());
    }

    void theServiceCertificateIsVerified_data()
    {
        QTest::addColumn<bool>("trustFixtureCa");
        QTest::addRow("signed by the trusted CA") << true;
        QTest::addRow("signed by an unknown CA") << false;
    }
    void theServiceCertificateIsVerified()
    {
        QFETCH(bool, trustFixtureCa);
        // With a TLS configuration the peer's base address is https, so the client meets the
        // certificate before it can send anything.
        ScriptedHttpPeer peer(fixtureServerTls());
        peer.enqueue(CannedAnswer::json(R"({"code":0,"data":true})"));
        ClientRig rig(peer.baseAddress(), trustFixtureCa ? fixtureCaPem() : QByteArray());
        const ApiResult result = rig.post(QStringLiteral("/v2/probe"), PayloadKind::Boolean);
        QCOMPARE(result.ok(), trustFixtureCa);
        // An untrusted certificate ends the handshake before the request is written, so neither
        // the token nor the body reaches the peer.
        QCOMPARE(peer.requests().size(), trustFixtureCa ? 1 : 0);
        if (!trustFixtureCa) {
            QCOMPARE(result.apiError()->code, ApiError::transitCode);
            // The rest of the wording comes from Qt and its TLS library, so the test looks for
            // just this word, in upper or lower case.
            QVERIFY2(result.errorText().contains(QStringLiteral("SSL"), Qt::CaseInsensitive), qPrintable(result.errorText()));
        }
    }
};

// Runs the tests under a QCoreApplication, which gives sockets and timers their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_apiclient.moc"
