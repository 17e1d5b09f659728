/*
 * Starts one sandbox process in initTestCase and checks its answers from outside, over HTTP and
 * TLS. Flows that a client performs run on SandboxClient objects made by device(), with signIn()
 * as the common way to a session; bad signatures, foreign tokens and page requests go through
 * m_caller, which sends bodies and tokens chosen by hand. The test functions share the sandbox and
 * what it remembers, so they keep apart by machine names and email addresses of their own. The
 * test of the mail limits uses up a budget and therefore starts a second sandbox.
 */
#include "SandboxClient.h"
#include "SandboxProcess.h"
#include "ServiceCaller.h"
#include "Md5.h"
#include "Profile.h"
#include "support/Await.h"

#include <QDateTime>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

#include <memory>
#include <vector>

/**
 * The real tarnwick-sandbox as the client meets it: the client's own request pipeline and
 * service wrappers for every flow, plain requests for what the client never sends.
 */
class TestE2eSandbox : public QObject
{
    Q_OBJECT

private:
    /** A new device's client. It lives as long as the test: the settings store finishes writes
     *  in the background, after a test function has returned. */
    SandboxClient &device(const QString &machineId, std::optional<QString> salt = std::nullopt)
    {
        // Each client is held by pointer, so the reference handed out stays valid when a later
        // call makes the vector grow and move its elements.
        m_clients.push_back(std::make_unique<SandboxClient>(m_sandbox.siteRoot(), machineId, std::move(salt)));
        return *m_clients.back();
    }

    /** Asks for a code, reads it from the outbox and signs in, as the sign-in dialog does. */
    Outcome<LoginResult> signIn(SandboxClient &client, const QString &email)
    {
        // This has to come first, because latestCode() reads what it put in the outbox. A refused
        // request ends here with its own error and not with a misleading one about a wrong code.
        const auto sent = await(client.accounts.sendCode(email));
        if (!sent.ok())
            return Outcome<LoginResult>::failure(sent.error());
        auto login = await(client.accounts.loginAndBind(email, m_sandbox.latestCode(email), QStringLiteral("Test desk")));
        // Storing the token is a step of its own after the login call; the account calls that the
        // tests make next count on finding it in the settings.
        if (login.ok())
            await(client.settings.setToken(login->token));
        return login;
    }

    // Members are destroyed in reverse order, so the clients go first and the sandbox they talk to
    // goes last.
    SandboxProcess m_sandbox;
    std::unique_ptr<ServiceCaller> m_caller;
    std::vector<std::unique_ptr<SandboxClient>> m_clients;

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
        auto &client = device(QStringLiteral("trial-machine"));
        const auto first = await(client.subscriptions.getSubInfo());
        QVERIFY2(first.ok(), qPrintable(first.error()));
        QCOMPARE(first->uid, client.uid());
        QVERIFY(first->subscriptionStatus);
        QVERIFY(first->deviceUuid && !first->deviceUuid->isEmpty());
        // Times are in milliseconds: 3 * 24 * 3600 * 1000 = 259200000. The product is worked out
        // as int before it becomes qint64, so the same form would overflow from 25 days on.
        QCOMPARE(first->expiryTime - first->startTime, qint64(3 * 24 * 3600 * 1000));
        QVERIFY(first->expiryTime > QDateTime::currentMSecsSinceEpoch());

        // The first getSubInfo made the sandbox know this uid, which endSubscription needs: for a
        // uid it has not met it returns false.
        QVERIFY(m_sandbox.endSubscription(client.uid()));
        QVERIFY(!m_sandbox.endSubscription(QStringLiteral("never-seen")));
        const auto ended = await(client.subscriptions.getSubInfo());
        QVERIFY(ended.ok());
        // The same id shows that the ended trial is kept: asking again does not open a fresh one.
        QCOMPARE(ended->id, first->id);
        QVERIFY(ended->expiryTime <= QDateTime::currentMSecsSinceEpoch());
    }

    void aClientWithAnotherSaltIsRefused()
    {
        auto &client = device(QStringLiteral("other-salt-machine"), QStringLiteral("Not-the-sandbox-salt-0123456789!"));
        const auto answer = await(client.subscriptions.getSubInfo());
        QVERIFY(!answer.ok());
        QCOMPARE(answer.error(), QStringLiteral(" The request's checksum does not match its uid"));
        // A wrong checksum is a plain failure and must not count as a lost session, so the counter
        // that a 401 raises stays at 0.
        QCOMPARE(client.signInRejections, 0);
    }

    void signInUnbindSignOutAndDelete()
    {
        auto &client = device(QStringLiteral("account-machine"));
        const QString email = QStringLiteral("someone@example.test");

        const auto wrongCode = await(client.accounts.loginAndBind(email, "12345x", "Test desk"));
        QVERIFY(!wrongCode.ok());

        const auto login = signIn(client, email);
        QVERIFY2(login.ok(), qPrintable(login.error()));
        QVERIFY(login->token.size() >= 43);
        // This device has not called getSubInfo, so the sign-in itself has to open the trial that
        // is bound here.
        QCOMPARE(login->bindStatus, 1);  // the new device's trial went to the new account
        QVERIFY(login->account);
        QCOMPARE(login->account->email, email);
        const QByteArray console = m_sandbox.output();
        QVERIFY(console.contains(("Sign-in code for " + email + ": " + m_sandbox.latestCode(email)).toUtf8()));
        QVERIFY2(!console.contains(login->token.toUtf8()), "a token must never reach the console");
        // The code is used up.
        QVERIFY(!await(client.accounts.loginAndBind(email, m_sandbox.latestCode(email), "x")).ok());

        const auto profile = await(client.accounts.getUserProfile());
        QVERIFY2(profile.ok(), qPrintable(profile.error()));
        QVERIFY(profile->subStatus);
        QVERIFY(profile->subscriptionList && profile->subscriptionList->size() == 1);
        QCOMPARE(profile->subscriptionList->first().uid, client.uid());
        QCOMPARE(profile->subscriptionList->first().name, QStringLiteral("Test desk"));

        // Both calls are answered without an error; the value tells whether something was unbound,
        // so the repeat gives false.
        QCOMPARE(await(client.accounts.unBindDevice(client.uid())).value(), true);
        QCOMPARE(await(client.accounts.unBindDevice(client.uid())).value(), false);
        // The profile still opens, with an empty list: a device that unbinds itself keeps its
        // session, unlike one that is unbound by another device in
        // unbindingAnotherDeviceSignsItOut.
        QCOMPARE(await(client.accounts.getUserProfile())->subscriptionList->size(), 0);

        QVERIFY(await(client.accounts.logout()).ok());
        // The token is still stored: the service's 401 is what signs this device out.
        const auto afterLogout = await(client.accounts.getUserProfile());
        QVERIFY(!afterLogout.ok());
        QCOMPARE(afterLogout.error(), QStringLiteral(" Please sign in again"));
        QCOMPARE(client.signInRejections, 1);
        QCOMPARE(await(client.settings.token()), QString());

        const auto second = signIn(client, email);
        QVERIFY2(second.ok(), qPrintable(second.error()));
        QVERIFY(second->token != login->token);
        QVERIFY(await(client.accounts.deleteAccount()).ok());
        // The token is put back by hand, so that the next request carries it whatever
        // deleteAccount left in the settings, and the refusal comes from the service. The counter
        // then reads 2: one for the logout above and one for this.
        await(client.settings.setToken(second->token));
        QVERIFY(!await(client.accounts.getUserProfile()).ok());
        QCOMPARE(client.signInRejections, 2);
    }

    void accountTimeGoesToADeviceWithoutTime()
    {
        const QString email = QStringLiteral("sharer@example.test");
        auto &first = device(QStringLiteral("sharing-machine-1"));
        // The first device brings its trial into the account, hence status 1. That is the time the
        // second device will draw on.
        QCOMPARE(signIn(first, email)->bindStatus, 1);

        auto &second = device(QStringLiteral("sharing-machine-2"));
        // getSubInfo gives the second device a trial of its own, and ending it before the sign-in
        // leaves a device that is known but has no time. Without these two steps its own trial
        // would be bound and the status would be 1.
        QVERIFY(await(second.subscriptions.getSubInfo()).ok());
        QVERIFY(m_sandbox.endSubscription(second.uid()));
        const auto login = signIn(second, email);
        QVERIFY2(login.ok(), qPrintable(login.error()));
        QCOMPARE(login->bindStatus, 2);
        QCOMPARE(login->account->subscriptionList->size(), 2);

        const auto shared = await(second.subscriptions.getSubInfo());
        // The flag is false although an expiry is reported: that expiry is the account's, not the
        // one of the device's own ended trial.
        QVERIFY(!shared->subscriptionStatus);
        QCOMPARE(shared->expiryTime, login->account->expiryTime);
    }

    void serverListAndConfigurationDecode()
    {
        auto &client = device(QStringLiteral("catalogue-machine"));
        const auto servers = await(client.servers.getAll());
        QVERIFY2(servers.ok(), qPrintable(servers.error()));
        QSet<QString> countries;
        int netflixInGb = 0;
        int unnamed = 0;
        for (const Address &server : servers.value()) {
            QVERIFY(QHostAddress(server.ip).isLoopback());
            QVERIFY(server.port > 0);
            countries << server.countryCode;
            if (!server.name)
                ++unnamed;
            else if (server.countryCode == QLatin1String("GB") && server.name->contains(QLatin1String("Netflix")))
                ++netflixInGb;
        }
        // At least three countries, but exactly one Netflix entry in GB and one entry without a
        // name: a change to the sandbox's list has to keep these counts.
        QVERIFY(countries.size() >= 3);
        QCOMPARE(netflixInGb, 1);
        QCOMPARE(unnamed, 1);

        const auto config = await(client.subscriptions.getConfig());
        QVERIFY2(config.ok(), qPrintable(config.error()));
    }

    void refusesRequestsThatAreNotSignedRight_data()
    {
        QTest::addColumn<QJsonObject>("body");
        const QString uid = QStringLiteral("e2e-signing");
        // Each row changes one field of a correct request, so a refusal can only be due to that
        // field.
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
        // The refusal is in the body while HTTP says 200. Its code must differ from 0, which means
        // success, and from 401, which the client takes as the end of its session.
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
        // unBindUid goes to all four paths, though it is meant for unBindDevice, so that a
        // complaint about a missing field cannot take the place of the 401.
        const Answer answer = m_caller->post(path, ServiceCaller::with(ServiceCaller::common(uid), "unBindUid", uid), token);
        QCOMPARE(answer.code, 401);
        QVERIFY(!answer.message.isEmpty());
    }

    void aTokenServesOnlyTheDeviceThatSignedIn()
    {
        auto &client = device(QStringLiteral("token-owner-machine"));
        const auto login = signIn(client, QStringLiteral("token-owner@example.test"));
        QVERIFY2(login.ok(), qPrintable(login.error()));
        const QByteArray token = login->token.toUtf8();
        const QString path = QStringLiteral("/v2/account/getUserProfile");
        // The body is correctly signed for the other uid, so the 401 comes from the pairing of
        // token and uid. The owner's request after it shows that the failed attempt does not end
        // the session.
        QCOMPARE(m_caller->post(path, ServiceCaller::common(QStringLiteral("token-thief-uid")), token).code, 401);
        QCOMPARE(m_caller->post(path, ServiceCaller::common(client.uid()), token).code, 0);
    }

    void unbindingAnotherDeviceSignsItOut()
    {
        const QString email = QStringLiteral("lost-laptop@example.test");
        auto &owner = device(QStringLiteral("kept-machine"));
        auto &lost = device(QStringLiteral("lost-machine"));
        QVERIFY(signIn(owner, email).ok());
        const auto lostLogin = signIn(lost, email);
        QVERIFY(lostLogin.ok());

        const QString ownerToken = await(owner.settings.token());
        const Answer unbound = m_caller->post(QStringLiteral("/v2/account/unBindDevice"),
                                              ServiceCaller::with(ServiceCaller::common(owner.uid()), "unBindUid", lost.uid()), ownerToken.toUtf8());
        QCOMPARE(unbound.code, 0);
        QCOMPARE(unbound.data, QJsonValue(true));

        // The lost device still has its token in the settings, and the service's answer is what
        // signs it out. Its counter goes to 1 while the owner's session goes on.
        const auto lostProfile = await(lost.accounts.getUserProfile());
        QVERIFY(!lostProfile.ok());
        QCOMPARE(lost.signInRejections, 1);
        QVERIFY(await(owner.accounts.getUserProfile()).ok());
    }

    void codesAreMailedOnlySoOftenPerAddressAndPerClient()
    {
        // A sandbox of its own: this spends the budget of the only client address, 127.0.0.1.
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        ServiceCaller caller(sandbox.siteRoot());
        const auto sendCode = [&caller](const QString &email) {
            return caller.post(QStringLiteral("/v2/account/sendCode"),
                               ServiceCaller::with(ServiceCaller::common(QStringLiteral("mailing-machine")), "email", email));
        };
        const QString busy = QStringLiteral("busy@example.test");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(sendCode(busy).code, 0);
        const Answer refused = sendCode(busy);
        QCOMPARE(refused.code, 1005);
        QCOMPARE(refused.message, QStringLiteral("Too many codes were asked for; please wait 15 minutes and try again"));
        QCOMPARE(sandbox.latestCode(busy).size(), 6);

        // Other addresses from the same client, until the client's own budget of twenty is spent.
        for (int i = 0; i < 14; ++i)
            QCOMPARE(sendCode(QStringLiteral("other%1@example.test").arg(i)).code, 0);
        // The count for the client is 5 accepted + 1 refused + 14 more = 20, so the refused
        // request was charged too. This one is the twenty-first; its address is new, which leaves
        // the client's budget as the reason for 1005.
        QCOMPARE(sendCode(QStringLiteral("fresh@example.test")).code, 1005);
        QCOMPARE(sandbox.latestCode(QStringLiteral("fresh@example.test")), QString());
    }

    void relaysListenWhereTheListSaysWithTheTrustedCertificate()
    {
        auto &client = device(QStringLiteral("relay-machine"));
        const auto servers = await(client.servers.getAll());
        QVERIFY(servers.ok() && !servers->isEmpty());
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(Profile::builtIn().trustedCaPem));
        for (const Address &server : servers.value()) {
            QSslSocket socket;
            socket.setSslConfiguration(tls);
            socket.connectToHostEncrypted(server.ip, quint16(server.port));
            // The certificate must chain to the sandbox CA and name this relay's own address.
            QVERIFY2(socket.waitForEncrypted(10000), qPrintable(server.ip + QStringLiteral(": ") + socket.errorString()));
        }
    }

    void servesThePagesAndNothingElse_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addRow("terms") << QStringLiteral("terms-of-service.html") << 200;
        QTest::addRow("privacy") << QStringLiteral("privacy-policy.html") << 200;
        QTest::addRow("UK streaming") << Profile::builtIn().ukStreamingPage.path().mid(1) << 200;
        QTest::addRow("unknown page") << QStringLiteral("secrets.html") << 404;
        // The path exists but answers POST, so a GET gives 405 and not the 404 of an unknown page.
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
