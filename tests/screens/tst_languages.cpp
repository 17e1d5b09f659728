/*
 * Checks that the interface is mirrored for Arabic and that texts already on show follow a change
 * of the system's language. openOver brings up a screen and lets it settle, and across turns an
 * item's place into a share of the window's width, by which the tests tell left from right.
 * changeSystemLanguage changes the locale under the running client, after which the tests wait for
 * the new texts. Where a profile or a code is requested, a ScriptedHttpPeer gets its answer before
 * the client is built with its address.
 */
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

using namespace std::chrono_literals;

namespace {

Navigator &navigator()
{
    return Registry::instance().get<Navigator>();
}

/** The window on the main screen with `screen` opened over it. */
bool openOver(ClientFixture &client, Navigator::Screen screen)
{
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    if (!client.showWindow() || !QTest::qWaitFor([] { return navigator().topScreen() == Navigator::Screen::Main; }, 10000))
        return false;
    // The main screen is already on top here, so asking for it opens nothing and goes straight to
    // settling.
    if (screen != Navigator::Screen::Main) {
        navigator().openScreen(screen, Navigator::Transition::SlideFromRight, 0ms);
        if (!QTest::qWaitFor([&] { return navigator().topScreen() == screen; }, 5000))
            return false;
    }
    return client.settle();
}

/** The system switches to another language and says so, as a desktop does. */
void changeSystemLanguage(ClientFixture &client, const QString &locale)
{
    // The locale must be in place before the event goes out: sendEvent runs the handlers before it
    // returns, and they would still find the old language.
    client.setSystemLocale(QLocale(locale));
    QEvent change(QEvent::LocaleChange);
    // sendEvent does not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

/** Where the item's middle lies across the window: 0 at the left edge, 1 at the right. */
qreal across(const QQuickItem *item)
{
    // Scene coordinates make items with different parents comparable. An item 100 wide that starts
    // at 700 in a window 800 wide has its middle at 750, which gives about 0.94. The item must
    // already be in a window.
    return item->mapToScene(QPointF(item->width() / 2, 0)).x() / item->window()->width();
}

// The adjacent literals join into one JSON text. Its single subscriptionList entry has no device
// name, and the user center shows a translated word in its place, which the language test looks
// for.
const QByteArray signedInProfile = R"({"code":0,"message":"","data":{"id":"a1","email":"pat@example.com","name":"Pat",)"
                                   R"("subStatus":true,"expiryTime":1793952300000,"subscriptionList":[)"
                                   R"({"id":"d1","uid":"u1","startTime":0,"expiryTime":1793952300000,"subscriptionStatus":false}]}})";

} // namespace

/** Right-to-left Arabic, and a change of the system's language while the client runs. */
class TestLanguages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arabicMirrorsTheInterface_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("mirrored");
        QTest::addRow("English") << "en_US" << false;
        QTest::addRow("French") << "fr_FR" << false;
        QTest::addRow("Arabic") << "ar_SA" << true;
    }
    void arabicMirrorsTheInterface()
    {
        QFETCH(QString, locale);
        QFETCH(bool, mirrored);
        ScriptedHttpPeer service;
        service.answerPath("/v2/account/sendCode", CannedAnswer::json(R"({"code":0,"message":"","data":true})"));
        ClientFixture client(locale, service.baseAddress());
        QVERIFY(openOver(client, Navigator::Screen::Main));
        QCOMPARE(QGuiApplication::layoutDirection(), mirrored ? Qt::RightToLeft : Qt::LeftToRight);
        // The name leads the top bar, the settings picture ends it.
        QCOMPARE(across(client.item("titleText")) > 0.5, mirrored);
        QCOMPARE(across(client.item("settingsButton")) < 0.5, mirrored);

        navigator().openScreen(Navigator::Screen::Location, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_VERIFY(client.item("serverRow0"));
        QVERIFY(client.settle());
        QCOMPARE(across(client.item("backButton")) > 0.5, mirrored);
        // The arrow is a character, and a mirrored layout moves a text without turning its glyphs.
        // Arabic therefore needs the arrow to the right, 0x2192, in place of 0x2190.
        QCOMPARE(client.text("backButton"), QString(mirrored ? QChar(0x2192) : QChar(0x2190)));
        const QQuickItem *row = client.item("serverRow0");
        // The two items are compared with each other, so the check does not depend on where in the
        // row they lie, just on their order.
        QCOMPARE(across(row->findChild<QQuickItem *>("name")) > across(row->findChild<QQuickItem *>("latency")), mirrored);

        navigator().openScreen(Navigator::Screen::UserCenter, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_VERIFY(client.item("signedOutCard"));
        QVERIFY(client.settle());
        QVERIFY(client.click("signedOutCard"));
        QTRY_VERIFY(client.item("emailField"));
        client.type(QStringLiteral("pat@example.com"));
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(client.click("continueButton"));
        QTRY_VERIFY(client.item("codeBox5"));
        // Digits read left to right in every language.
        for (int box = 1; box < 6; ++box)
            QVERIFY(across(client.item(QStringLiteral("codeBox%1").arg(box - 1))) < across(client.item(QStringLiteral("codeBox%1").arg(box))));
    }

    void aSystemLanguageChangeReachesTheUserCenter()
    {
        ScriptedHttpPeer service;
        service.answerPath("/v2/account/getUserProfile", CannedAnswer::json(signedInProfile));
        ClientFixture client(QStringLiteral("en_US"), service.baseAddress());
        QVERIFY(openOver(client, Navigator::Screen::UserCenter));
        // The device row comes from the profile sent by the service, so waiting for it makes sure
        // that the language change meets a filled page.
        QTRY_COMPARE(client.text("deviceName0"), QStringLiteral("unknown"));
        QCOMPARE(client.text("userCenterTitle"), QStringLiteral("User Center"));

        changeSystemLanguage(client, QStringLiteral("fr_FR"));
        QTRY_COMPARE(client.text("userCenterTitle"), QStringLiteral("Espace utilisateur"));
        QTRY_COMPARE(client.text("deviceName0"), QStringLiteral("inconnu")); // a text built in C++
        QVERIFY(across(client.item("backButton")) < 0.5);

        // The country differs from the ar_SA of the mirroring test, so mirroring has to work for
        // this Arabic locale too.
        changeSystemLanguage(client, QStringLiteral("ar_EG"));
        // The same button was in the left half a moment ago, so the open page itself has to turn
        // round.
        QTRY_VERIFY(across(client.item("backButton")) > 0.5);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    }

    void aSystemLanguageChangeReachesTheSignInDialog()
    {
        ScriptedHttpPeer service;
        service.answerPath("/v2/account/sendCode", CannedAnswer::json(R"({"code":0,"message":"","data":true})"));
        ClientFixture client(QStringLiteral("en_US"), service.baseAddress());
        QVERIFY(openOver(client, Navigator::Screen::UserCenter));
        QVERIFY(client.click("signedOutCard"));
        QTRY_VERIFY(client.item("emailField"));
        client.type(QStringLiteral("pat@example.com"));
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(client.click("continueButton"));
        QTRY_VERIFY(client.item("confirmButton"));
        // Confirming with the boxes still empty raises an error in the dialog, which gives the
        // language change a message already on show.
        QVERIFY(client.click("confirmButton"));
        QTRY_COMPARE(client.text("signInError"), QStringLiteral("code must be 6 digits"));
        QTRY_COMPARE(client.text("resendButton"), QStringLiteral("Didn't receive the code? Resend")); // the countdown is over

        changeSystemLanguage(client, QStringLiteral("fr_FR"));
        // Nothing is clicked after the change: the error raised in English has to change its
        // language in place.
        QTRY_COMPARE(client.text("signInError"), QStringLiteral("le code doit comporter 6 chiffres"));
        // The expected text is looked up by its key, so the check is that the button went over to
        // French, whatever the exact wording.
        QTRY_COMPARE(client.text("resendButton"), Registry::instance().get<Translations>().textIn(
                                                      QStringLiteral("fr_FR"), QStringLiteral("user_center_account_login_qr_code_resend")));
    }
};

QTEST_MAIN(TestLanguages)
#include "tst_languages.moc"
