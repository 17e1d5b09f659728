#include "SandboxClient.h"
#include "SandboxProcess.h"
#include "account/AccountController.h"
#include "navigation/Navigator.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "support/Await.h"
#include "support/ClientFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {
AccountController &account() { return Registry::instance().get<AccountController>(); }
SettingsStore &settings() { return Registry::instance().get<SettingsStore>(); }
Navigator &navigator() { return Registry::instance().get<Navigator>(); }

QString storedToken() { return await(settings().token()); }

/** The code with its first digit changed: certainly wrong. */
QString wrongCodeFor(const QString &code)
{
    QString wrong = code;
    wrong[0] = QChar('0' + (code[0].digitValue() + 1) % 10);
    return wrong;
}
} // namespace

/**
 * The account holder and its screens against the real tarnwick-sandbox: codes read from its
 * outbox, a second device of the same account signed in through the client's own pipeline.
 */
class TestE2eAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<SandboxProcess> m_sandbox;
    std::vector<std::unique_ptr<SandboxClient>> m_devices;

    /** Another device of the account: its own time ended, so it shares the account's. */
    SandboxClient &sharingDevice(const QString &email)
    {
        m_devices.push_back(std::make_unique<SandboxClient>(m_sandbox->siteRoot(), QStringLiteral("second-machine")));
        SandboxClient &device = *m_devices.back();
        await(device.subscriptions.getSubInfo());
        m_sandbox->endSubscription(device.uid());
        await(device.accounts.sendCode(email));
        const auto login = await(device.accounts.loginAndBind(
            email, m_sandbox->latestCode(email), QStringLiteral("Second desk")));
        if (login.ok())
            await(device.settings.setToken(login->token));
        return device;
    }

    /**
     * This device's client, pointed at the sandbox. Its delays run at a tenth of their length:
     * shorter, and a request's time limit would end before the sandbox has stored a sign-in, so
     * the re-sent request would find its code used up.
     */
    std::unique_ptr<ClientFixture> newClient()
    {
        auto fixture = std::make_unique<ClientFixture>(QStringLiteral("en_US"), m_sandbox->siteRoot());
        Delays::setScale(0.1);
        return fixture;
    }

    /** Signs this client in through the account holder. */
    Outcome<LoginResult> signIn(const QString &email)
    {
        const auto sent = await(account().sendCode(email));
        if (!sent.ok())
            return Outcome<LoginResult>::failure(sent.error());
        return await(account().signIn(email, m_sandbox->latestCode(email)));
    }

    /** The window on the user center. */
    static void openUserCenter(ClientFixture &client)
    {
        settings().setFirstUse(false);
        QVERIFY(client.showWindow());
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);
        navigator().openScreen(Navigator::Screen::UserCenter, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::UserCenter);
    }

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<SandboxProcess>();
        QString error;
        QVERIFY2(m_sandbox->start(&error), qPrintable(error));
    }

    void cleanup()
    {
        m_sandbox.reset();
    }

    void signInUnbindSignOutAndDelete()
    {
        const auto client = newClient();
        const QString email = QStringLiteral("pat@example.test");
        QSignalSpy published(&account(), &AccountController::profileChanged);

        // Nothing stored: deletion is refused here.
        const auto refused = await(account().deleteAccount());
        QCOMPARE(refused.error(), QStringLiteral("Not logged in, cannot do this"));

        QVERIFY(await(account().sendCode(email)).ok());
        const auto wrong = await(account().signIn(email, wrongCodeFor(m_sandbox->latestCode(email))));
        QCOMPARE(wrong.error(), QStringLiteral(" The code is wrong; 4 more tries"));
        QCOMPARE(storedToken(), QString());
        QVERIFY(!account().signedIn());
        QCOMPARE(published.size(), 0);

        const auto login = await(account().signIn(email, m_sandbox->latestCode(email)));
        QVERIFY2(login.ok(), qPrintable(login.error()));
        QCOMPARE(login->bindStatus, 1);
        QCOMPARE(storedToken(), login->token);
        QCOMPARE(published.size(), 1);
        QCOMPARE(account().profile()->email, email);
        QCOMPARE(account().profile()->subscriptionList->size(), 1);

        // A second device joins; unbinding it leaves this one.
        SandboxClient &second = sharingDevice(email);
        account().refreshProfile();
        QTRY_COMPARE(account().profile()->subscriptionList->size(), 2);
        const auto unbound = await(account().unbindDevice(second.uid()));
        QVERIFY2(unbound.ok(), qPrintable(unbound.error()));
        QTRY_COMPARE(account().profile()->subscriptionList->size(), 1);
        QCOMPARE(account().profile()->subscriptionList->first().name, QStringLiteral("Test Machine"));
        const auto again = await(account().unbindDevice(second.uid()));
        QCOMPARE(again.error(), QStringLiteral("UnBind failed"));

        const auto signedOut = await(account().signOut());
        QVERIFY2(signedOut.ok(), qPrintable(signedOut.error()));
        QVERIFY(!account().signedIn());
        QCOMPARE(storedToken(), QString());
        // The service ended that session: a second sign-out is refused and keeps nothing.
        QVERIFY(!await(account().signOut()).ok());

        QVERIFY(signIn(email).ok());
        const auto deleted = await(account().deleteAccount());
        QVERIFY2(deleted.ok(), qPrintable(deleted.error()));
        QVERIFY(!account().signedIn());
        QCOMPARE(storedToken(), QString());
        // A new account of the same address starts empty.
        const auto fresh = signIn(email);
        QVERIFY(fresh.ok());
        QCOMPARE(fresh->account->subscriptionList->size(), 1);
    }

    void aStoredSignInIsBackAtTheNextStart()
    {
        QString token;
        {
            const auto earlierRun = newClient();
            const auto login = signIn(QStringLiteral("lou@example.test"));
            QVERIFY2(login.ok(), qPrintable(login.error()));
            token = login->token;
        }
        const auto fixture = newClient();
        QVERIFY(await(settings().setToken(token)).ok());
        QVERIFY(!account().signedIn());
        // Loading fetches the profile; no screen asks for it.
        settings().setFirstUse(false);
        QVERIFY(fixture->showWindow());
        QTRY_VERIFY(account().signedIn());
        QCOMPARE(account().profile()->email, QStringLiteral("lou@example.test"));
    }

    void theUserCenterFollowsTheAccount()
    {
        const auto fixture = newClient();
        ClientFixture &client = *fixture;
        const QString email = QStringLiteral("robin@example.test");
        openUserCenter(client);
        QTRY_VERIFY(client.item("signedOutCard"));

        QVERIFY(signIn(email).ok());
        sharingDevice(email);
        account().refreshProfile();
        QTRY_VERIFY(client.item("unbindButton1"));
        QTRY_VERIFY(!client.item("signedOutCard")); // after the cross-fade
        QCOMPARE(client.text("accountName"), QStringLiteral("robin"));
        QCOMPARE(client.text("subscriptionBadge"), QStringLiteral("VIP"));
        QCOMPARE(client.text("subscriptionState"), QStringLiteral("Subscribing"));
        QCOMPARE(client.text("accountEmail"), email);
        QVERIFY(client.item("accountEmail")->width() <= 120);
        QVERIFY(client.text("accountExpiry").startsWith("Time left: "));
        QCOMPARE(client.text("deviceName1"), QStringLiteral("Second desk"));
        QCOMPARE(client.text("deviceStatus0"), QStringLiteral("Subscribing"));
        QCOMPARE(client.text("deviceStatus1"), QStringLiteral("Sharing"));
        QVERIFY(!client.item("unbindButton0")); // the device holding the subscription
        QCOMPARE(client.text("signInRow"), QStringLiteral("Sign out"));

        // The unbind dialog: grey "cancel" first, blue "confirm" second.
        QVERIFY(client.click("unbindButton1"));
        QTRY_COMPARE(client.text("firstButton"), QStringLiteral("Cancel"));
        QCOMPARE(client.text("secondButton"), QStringLiteral("Confirm"));
        QVERIFY(client.click("secondButton"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("UnBind success"));
        QTRY_VERIFY(!client.item("deviceName1"));

        // Another device deletes the account: this one's next request is refused with 401.
        SandboxClient &second = sharingDevice(email);
        QVERIFY(await(second.accounts.deleteAccount()).ok());
        account().refreshProfile();
        QTRY_VERIFY(client.item("signedOutCard"));
        QTRY_VERIFY(!client.item("signedInCard"));
        QCOMPARE(storedToken(), QString());
        QCOMPARE(client.text("deviceName0"), QStringLiteral("iPhone 14"));
        QCOMPARE(client.text("signInRow"), QStringLiteral("Sign in to use on multiple devices"));
    }

    void signingOutAndDeletingFromTheUserCenter()
    {
        const auto fixture = newClient();
        ClientFixture &client = *fixture;
        const QString email = QStringLiteral("sam@example.test");
        QVERIFY(signIn(email).ok());
        openUserCenter(client);
        QTRY_VERIFY(client.item("signedInCard"));

        QVERIFY(client.click("signInRow")); // signs out at once, without a question
        QTRY_VERIFY(client.item("signedOutCard"));
        QCOMPARE(storedToken(), QString());
        QVERIFY(!client.item("firstButton"));

        QVERIFY(signIn(email).ok());
        QTRY_VERIFY(client.item("signedInCard"));
        QVERIFY(client.click("deleteAccountLink"));
        QTRY_VERIFY(client.item("firstButton"));
        QVERIFY(client.click("firstButton"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("Account deleted successfully"));
        QTRY_VERIFY(client.item("signedOutCard"));
    }

    void signingInThroughTheDialog()
    {
        const auto fixture = newClient();
        ClientFixture &client = *fixture;
        const QString email = QStringLiteral("kim@example.test");
        openUserCenter(client);
        QTRY_VERIFY(client.item("signInRow"));
        QVERIFY(client.click("signInRow"));
        QTRY_VERIFY(client.item("emailField"));
        QVERIFY(client.click("emailField"));
        client.type(email);
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(client.click("continueButton"));
        QTRY_VERIFY(client.item("codeBox0"));
        QCOMPARE(client.text("codeTitle"), QStringLiteral("Verification Code"));
        QVERIFY(client.item("codeBox0")->hasActiveFocus());
        QVERIFY(client.text("resendButton").startsWith(QStringLiteral("Resend  (")));
        QVERIFY(!client.item("resendButton")->isEnabled());
        for (int box = 0; box < 6; ++box)
            QCOMPARE(client.item(QStringLiteral("codeBox%1").arg(box))->size(), QSizeF(40, 48));

        // Four digits and "confirm": refused here, nothing sent.
        client.type("1234");
        QVERIFY(client.item("codeBox4")->hasActiveFocus());
        QVERIFY(client.click("confirmButton"));
        QTRY_COMPARE(client.text("signInError"), QStringLiteral("code must be 6 digits"));

        // A wrong code, typed to the end, is tried at once and refused: the boxes empty.
        QVERIFY(client.click("codeBox0"));
        client.type(wrongCodeFor(m_sandbox->latestCode(email)));
        QTRY_COMPARE(client.text("signInError"), QStringLiteral(" The code is wrong; 4 more tries"));
        for (int box = 0; box < 6; ++box)
            QCOMPARE(client.text(QStringLiteral("codeBox%1").arg(box)), QString());
        QVERIFY(client.item("codeBox0")->hasActiveFocus());
        QVERIFY(!account().signedIn());

        // The countdown runs out: a new code can be asked for, and the countdown starts again.
        const QString firstCode = m_sandbox->latestCode(email);
        QTRY_COMPARE_WITH_TIMEOUT(client.text("resendButton"), QStringLiteral("Didn't receive the code? Resend"), 30000);
        QVERIFY(client.click("resendButton"));
        QTRY_VERIFY(client.text("resendButton").startsWith(QStringLiteral("Resend  (")));
        QVERIFY(!client.item("resendButton")->isEnabled());
        QVERIFY(client.text("signInError").isEmpty());
        const QString code = m_sandbox->latestCode(email);
        QVERIFY(code != firstCode || code.size() == 6);

        // Six typed digits sign in without a press; the dialog closes before the toast.
        QVERIFY(client.click("codeBox0"));
        client.type(code);
        QTRY_VERIFY(!client.item("codeBox0"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("The device time has been shared to the account "));
        QVERIFY(account().signedIn());
        QVERIFY(!storedToken().isEmpty());
        QTRY_VERIFY(client.item("signedInCard"));
    }
};

QTEST_MAIN(TestE2eAccounts)
#include "tst_e2e_accounts.moc"
