#include "SandboxProcess.h"
#include "ServiceCaller.h"
#include "core/Md5.h"
#include "core/Profile.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QTest>

#include <memory>


class TestE2eSandbox : public QObject
{
    Q_OBJECT

private:
    /** Asks for a code, reads it from the outbox and signs in; gives the whole answer. */
    Answer signIn(const QString &email, const QString &uid)
    {
        const Answer sent = m_caller->post(QStringLiteral("/v2/account/sendCode"), ServiceCaller::with(ServiceCaller::common(uid), "email", email));
        if (sent.code != 0 || sent.data != QJsonValue(true))
            return sent;
        QJsonObject login = ServiceCaller::with(ServiceCaller::common(uid), "email", email);
        login.insert(QStringLiteral("code"), m_sandbox.latestCode(email));
        login.insert(QStringLiteral("deviceName"), QStringLiteral("Test desk"));
        return m_caller->post(QStringLiteral("/v2/account/loginAndBind"), login);
    }

    SandboxProcess m_sandbox;
    std::unique_ptr<ServiceCaller> m_caller;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!Profile::builtIn().trustedCaPem.isEmpty(), "the sandbox profile must carry the sandbox's CA");
        QString error;
        QVERIFY2(m_sandbox.start(&error), qPrintable(error));
        m_caller = std::make_unique<ServiceCaller>(m_sandbox.siteRoot());
    }

    void newDeviceGetsTrialUntilItsTimeIsEnded()
    {
        const QString uid = QStringLiteral("e2e-trial-device");
        const Answer first = m_caller->post(QStringLiteral("/v2/subscription/getSubInfo"), ServiceCaller::common(uid));
        QCOMPARE(first.code, 0);
        const QJsonObject device = first.data.toObject();
        QCOMPARE(device.value("uid").toString(), uid);
        QVERIFY(device.value("subscriptionStatus").toBool());
        QVERIFY(!device.value("id").toString().isEmpty());
        QVERIFY(!device.value("deviceUuid").toString().isEmpty());
        const qint64 start = qint64(device.value("startTime").toDouble());
        const qint64 expiry = qint64(device.value("expiryTime").toDouble());
        QCOMPARE(expiry - start, qint64(3 * 24 * 3600 * 1000));
        QVERIFY(expiry > QDateTime::currentMSecsSinceEpoch());

        QVERIFY(m_sandbox.endSubscription(uid));
        QVERIFY(!m_sandbox.endSubscription(QStringLiteral("never-seen")));
        const Answer ended = m_caller->post(QStringLiteral("/v2/subscription/getSubInfo"), ServiceCaller::common(uid));
        QCOMPARE(ended.code, 0);
        QCOMPARE(ended.data.toObject().value("id"), device.value("id"));
        QVERIFY(qint64(ended.data.toObject().value("expiryTime").toDouble()) <= QDateTime::currentMSecsSinceEpoch());
    }

    void refusesRequestsThatAreNotSignedRight_data()
    {
        QTest::addColumn<QJsonObject>("body");
        const QString uid = QStringLiteral("e2e-signing");
        const QJsonObject good = ServiceCaller::common(uid);
        QTest::addRow("checksum of another uid") << ServiceCaller::with(good, "checkSum", ServiceCaller::common("other")["checkSum"]);
        QTest::addRow("checksum without the salt") << ServiceCaller::with(good, "checkSum", md5Hex(md5Hex(uid)));
        QTest::addRow("checksum in upper case") << ServiceCaller::with(good, "checkSum", good["checkSum"].toString().toUpper());
        QTest::addRow("no checksum") << [&] { QJsonObject b = good; b.remove("checkSum"); return b; }();
        QTest::addRow("uid not a text") << ServiceCaller::with(good, "uid", 42);
        QTest::addRow("version missing") << [&] { QJsonObject b = good; b.remove("version"); return b; }();
    }

    void refusesRequestsThatAreNotSignedRight()
    {
        QFETCH(QJsonObject, body);
        const Answer answer = m_caller->post(QStringLiteral("/v2/subscription/getSubInfo"), body);
        QCOMPARE(answer.httpStatus, 200);
        QVERIFY(answer.code.has_value());
        QVERIFY(*answer.code != 0 && *answer.code != 401);
        QVERIFY(!answer.message.trimmed().isEmpty());
    }

    void accountEndpointsNeedASession_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("token");
        for (const char *path : {"/v2/account/getUserProfile", "/v2/account/logout", "/v2/account/unBindDevice", "/v2/account/delete"}) {
            QTest::addRow("%s without token", path) << QString::fromLatin1(path) << QByteArray();
            QTest::addRow("%s with unknown token", path) << QString::fromLatin1(path) << QByteArray("not-a-session");
        }
    }

    void accountEndpointsNeedASession()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, token);
        const QString uid = QStringLiteral("e2e-no-session");
        const Answer answer = m_caller->post(path, ServiceCaller::with(ServiceCaller::common(uid), "unBindUid", uid), token);
        QCOMPARE(answer.code, 401);
        QVERIFY(!answer.message.isEmpty());
    }

    void signInUnbindSignOutAndDelete()
    {
        const QString uid = QStringLiteral("e2e-account-device");
        const QString email = QStringLiteral("someone@example.test");
        const QJsonObject common = ServiceCaller::common(uid);

        const Answer wrongCode = m_caller->post(QStringLiteral("/v2/account/loginAndBind"),
                                                ServiceCaller::with(ServiceCaller::with(ServiceCaller::with(common, "email", email), "code", "12345x"),
                                                                    "deviceName", "Test desk"));
        QVERIFY(wrongCode.code != 0 && wrongCode.code != 401);

        const Answer login = signIn(email, uid);
        QCOMPARE(login.code, 0);
        const QJsonObject result = login.data.toObject();
        const QByteArray token = result.value("token").toString().toLatin1();
        QVERIFY(token.size() >= 43);
        QCOMPARE(result.value("bindStatus").toInt(), 1);  // the new device's trial went to the new account
        QCOMPARE(result.value("account").toObject().value("email").toString(), email);
        QVERIFY(m_sandbox.output().contains(("Sign-in code for " + email + ": " + m_sandbox.latestCode(email)).toUtf8()));
        QVERIFY2(!m_sandbox.output().contains(token), "a token must never reach the console");
        // The code is used up.
        QJsonObject again = ServiceCaller::with(ServiceCaller::with(common, "email", email), "code", m_sandbox.latestCode(email));
        QVERIFY(m_caller->post(QStringLiteral("/v2/account/loginAndBind"), ServiceCaller::with(again, "deviceName", "x")).code != 0);

        const Answer profile = m_caller->post(QStringLiteral("/v2/account/getUserProfile"), common, token);
        QCOMPARE(profile.code, 0);
        QVERIFY(profile.data.toObject().value("subStatus").toBool());
        const QJsonArray devices = profile.data.toObject().value("subscriptionList").toArray();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices[0].toObject().value("uid").toString(), uid);
        QCOMPARE(devices[0].toObject().value("name").toString(), QStringLiteral("Test desk"));

        // The client sends "version" null with the unbind request.
        const QJsonObject unbind = ServiceCaller::with(ServiceCaller::with(common, "version", QJsonValue::Null), "unBindUid", uid);
        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/unBindDevice"), unbind, token).data, QJsonValue(true));
        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/unBindDevice"), unbind, token).data, QJsonValue(false));
        const Answer afterUnbind = m_caller->post(QStringLiteral("/v2/account/getUserProfile"), common, token);
        QCOMPARE(afterUnbind.data.toObject().value("subscriptionList").toArray().size(), 0);

        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/logout"), common, token).data, QJsonValue(true));
        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/getUserProfile"), common, token).code, 401);

        const Answer second = signIn(email, uid);
        QCOMPARE(second.code, 0);
        const QByteArray secondToken = second.data.toObject().value("token").toString().toLatin1();
        QVERIFY(secondToken != token);
        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/delete"), common, secondToken).data, QJsonValue(true));
        QCOMPARE(m_caller->post(QStringLiteral("/v2/account/getUserProfile"), common, secondToken).code, 401);
    }

    void serverListHasTheRelaysAndNeedsNoSignature()
    {
        const Answer answer = m_caller->post(QStringLiteral("/v2/Server/u2/all"), std::nullopt);
        QCOMPARE(answer.code, 0);
        const QJsonArray servers = answer.data.toArray();
        QSet<QString> countries;
        int netflixInGb = 0;
        int unnamed = 0;
        for (const QJsonValue &entry : servers) {
            const QJsonObject server = entry.toObject();
            QVERIFY(QHostAddress(server.value("ip").toString()).isLoopback());
            QVERIFY(server.value("port").toInt() > 0);
            QVERIFY(server.value("vip").isBool());
            countries << server.value("countryCode").toString();
            if (!server.value("name").isString())
                ++unnamed;
            else if (server.value("countryCode") == QJsonValue("GB") && server.value("name").toString().contains("Netflix"))
                ++netflixInGb;
        }
        QVERIFY(countries.size() >= 3);
        QCOMPARE(netflixInGb, 1);
        QCOMPARE(unnamed, 1);
    }

    void servesThePagesAndNothingElse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addRow("terms") << QStringLiteral("terms-of-service.html") << 200;
        QTest::addRow("privacy") << QStringLiteral("privacy-policy.html") << 200;
        QTest::addRow("UK streaming") << Profile::builtIn().ukStreamingPage.path().mid(1) << 200;
        QTest::addRow("unknown page") << QStringLiteral("secrets.html") << 404;
        QTest::addRow("endpoint by GET") << QStringLiteral("v2/subscription/getConfig") << 405;
    }

    void servesThePagesAndNothingElse()
    {
        QFETCH(QString, path);
        QTEST(m_caller->get(path).httpStatus, "status");
    }
};

QTEST_GUILESS_MAIN(TestE2eSandbox)
#include "tst_e2e_sandbox.moc"
