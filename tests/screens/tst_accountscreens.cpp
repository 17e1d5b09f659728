/*
 * Checks the rules behind sign-in and the account and subscription pages: data tables feed the
 * pure functions, while the other tests drive the client's window by item name. Each window test
 * builds a ClientFixture and calls openOver before it looks anything up, since that call shows the
 * window and brings the wanted screen to the top. The tests reach the client's navigator and
 * settings store through the Registry. Where a request matters, a ScriptedHttpPeer is set up first
 * and its address handed to the fixture. Results are read back from item properties, opened
 * addresses, the clipboard or received requests.
 */
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "screens/signin/SignInScreenLogic.h"
#include "screens/usercenter/UserCenterScreenLogic.h"
#include "connection/ConnectSwitch.h"
#include "desktop/LaunchAtLogin.h"
#include "desktop/TrayIcon.h"
#include "i18n/Translations.h"
#include "servers/SelectedServerController.h"
#include "support/AccessibleControls.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QTest>
#include <QUrlQuery>
#include <QAction>

using namespace std::chrono_literals;

namespace {
/** Launch at login that stays off: the tray needs one. */
class LaunchAtLoginOff : public LaunchAtLogin
{
public:
    bool isEnabled() const override { return false; }
    // Keeps nothing of the request, so isEnabled() answers false afterwards too.
    Outcome<void> setEnabled(bool) override { return {}; }
};
} // namespace

/** The user center while signed out, the subscription page, and the sign-in dialog's rules. */
class TestAccountScreens : public QObject
{
    Q_OBJECT

    /** The window on the main screen with `screen` opened over it. */
    static void openOver(ClientFixture &client, Navigator::Screen screen, QSize size = QSize(800, 640))
    {
        // Has to be set before the window is shown, because the wait below counts on the main
        // screen coming up.
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QVERIFY(client.showWindow(size));
        Navigator &navigator = Registry::instance().get<Navigator>();
        QTRY_COMPARE(navigator.topScreen(), Navigator::Screen::Main);
        // Opened once the main screen is on top, so that this screen lies over it and closing it
        // leads back there, as the subscription test expects. The duration of 0 ms leaves no slide
        // to wait out.
        navigator.openScreen(screen, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_COMPARE(navigator.topScreen(), screen);
    }

private Q_SLOTS:
    // Qt Test runs the slot of the same name without _data once for each row added here.
    void addressesAreCheckedAsTyped_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("valid");
        // The rows fix the length of the last part from both sides: two and four letters pass, one
        // and five fail. Spaces fail at either end as well, so the text is judged as it stands and
        // not trimmed first.
        QTest::addRow("two letters at the end") << "pat@example.de" << true;
        // Dot, underscore, percent sign, digit and hyphen are accepted before the at sign, and a
        // further dot after it. The plus sign in a later row is not.
        QTest::addRow("four letters at the end") << "pat.l_ee%1-x@mail.example.info" << true;
        QTest::addRow("capitals") << "Pat@Example.COM" << true;
        QTest::addRow("one letter at the end") << "pat@example.c" << false;
        QTest::addRow("five letters at the end") << "pat@example.comma" << false;
        QTest::addRow("space inside") << "pat smith@example.com" << false;
        QTest::addRow("trailing space") << "pat@example.com " << false;
        QTest::addRow("leading space") << " pat@example.com" << false;
        QTest::addRow("no at sign") << "pat.example.com" << false;
        QTest::addRow("plus sign") << "pat+news@example.com" << false;
        QTest::addRow("digits at the end") << "pat@example.c0m" << false;
    }
    void addressesAreCheckedAsTyped()
    {
        QFETCH(QString, address);
        QFETCH(bool, valid);
        QCOMPARE(SignInScreenLogic::isValidEmail(address), valid);
    }

    void aCodeBoxKeepsItsLastDigit_data()
    {
        // The last digit in the edited text wins, wherever it stands. "74" gives "4", so typing
        // over a filled box replaces its digit, while "7a" keeps "7" because the letter is passed
        // over. Without a digit the box ends up empty.
        QTest::addColumn<QString>("edited");
        QTest::addColumn<QString>("kept");
        QTest::addRow("one digit") << "7" << "7";
        QTest::addRow("typed after a digit") << "74" << "4";
        QTest::addRow("pasted digits") << "123456" << "6";
        QTest::addRow("a letter after a digit") << "7a" << "7";
        QTest::addRow("only letters") << "ab" << "";
        QTest::addRow("emptied") << "" << "";
    }
    void aCodeBoxKeepsItsLastDigit()
    {
        QFETCH(QString, edited);
        QFETCH(QString, kept);
        QCOMPARE(SignInScreenLogic::boxText(edited), kept);
    }

    void theExpiryIsALocalDateToTheMinute()
    {
        // Built in local time and then turned into milliseconds since the epoch, so the expected
        // text holds in whatever time zone the test runs. The 42 seconds are cut, not rounded up,
        // and month, day, hour and minute are each padded to two digits.
        const QDateTime morning(QDate(2026, 3, 7), QTime(7, 5, 42), Qt::LocalTime);
        QCOMPARE(UserCenterScreenLogic::expiryText(morning.toMSecsSinceEpoch()), QStringLiteral("2026-03-07 07:05"));
        // An hour of 23 shows that the text uses the 24-hour clock.
        const QDateTime evening(QDate(2027, 11, 23), QTime(23, 59), Qt::LocalTime);
        QCOMPARE(UserCenterScreenLogic::expiryText(evening.toMSecsSinceEpoch()), QStringLiteral("2027-11-23 23:59"));
    }

    void signedOutTheUserCenterShowsSampleDevices()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::UserCenter);
        // The wait is for the signed-out card; after it, a missing signed-in card is a result and
        // not just a page that is still loading.
        QTRY_VERIFY(client.item("signedOutCard"));
        QVERIFY(!client.item("signedInCard"));
        QCOMPARE(client.text("userCenterTitle"), QStringLiteral("User Center"));
        QCOMPARE(client.text("notSignedInCaption"), QStringLiteral("Not logged in"));
        const QStringList samples = {"iPhone 14", "MacBook Pro", "Samsung S21", "Windows"};
        // Rows are numbered from 0, so the four samples are deviceName0 to deviceName3. The check
        // for deviceName4 after the loop shows that the list ends there.
        for (int row = 0; row < samples.size(); ++row) {
            QCOMPARE(client.text(QStringLiteral("deviceName%1").arg(row)), samples[row]);
            QCOMPARE(client.text(QStringLiteral("deviceStatus%1").arg(row)), QStringLiteral("Not logged in"));
            QVERIFY(!client.item(QStringLiteral("unbindButton%1").arg(row)));
        }
        QVERIFY(!client.item("deviceName4"));
        QCOMPARE(client.text("signInRow"), QStringLiteral("Sign in to use on multiple devices"));
        QCOMPARE(client.item("signInRow")->property("color").value<QColor>(), QColor(0x15, 0x65, 0xC0)); // the blue of links

        // The footer's links and the mail icon hand their addresses to the system.
        QVERIFY(client.click("termsLink"));
        QVERIFY(client.click("privacyLink"));
        // Both addresses must have arrived before the list is indexed. They stand in the order of
        // the clicks, and comparing their endings leaves the host and the path before them open.
        QTRY_COMPARE(client.urlOpener().opened.size(), 2);
        QVERIFY(client.urlOpener().opened[0].first.toString().endsWith("terms-of-service.html"));
        QVERIFY(client.urlOpener().opened[1].first.toString().endsWith("privacy-policy.html"));
    }

    /** Each preference changed in one place shows at once in the other, which was open all along. */
    void theSettingsCardAndTheTrayStayInStep_data()
    {
        // `before` is the state in which both places start, and `trayFirst` says which of them
        // makes the first change. With system proxy and `trayFirst` false, the card turns it from
        // on to off and the tray turns it on again.
        QTest::addColumn<QString>("switchName");
        QTest::addColumn<QString>("actionName");
        QTest::addColumn<bool>("trayFirst");
        QTest::addColumn<bool>("before");
        QTest::addRow("system proxy, off in the card, on in the tray") << "systemProxySwitch" << "traySystemProxy" << false << true;
        QTest::addRow("system proxy, off in the tray, on in the card") << "systemProxySwitch" << "traySystemProxy" << true << true;
        QTest::addRow("full device, on in the card, off in the tray") << "fullDeviceSwitch" << "trayFullDevice" << false << false;
        QTest::addRow("full device, on in the tray, off in the card") << "fullDeviceSwitch" << "trayFullDevice" << true << false;
    }
    void theSettingsCardAndTheTrayStayInStep()
    {
        QFETCH(QString, switchName);
        QFETCH(QString, actionName);
        QFETCH(bool, trayFirst);
        QFETCH(bool, before);
        ClientFixture client;
        Registry &registry = Registry::instance();
        // Declared ahead of the tray that is built on it: locals are destroyed in reverse order,
        // so it outlives the tray.
        LaunchAtLoginOff launchAtLogin;
        // The tray exists before the user center opens, so both places are live during each
        // change. Neither can pass by reading the preference afresh when it is created.
        TrayIcon tray(registry.get<ConnectSwitch>(), registry.get<SelectedServerController>(), registry.get<Translations>(),
                      launchAtLogin, registry.get<SettingsStore>());
        openOver(client, Navigator::Screen::UserCenter);
        QTRY_VERIFY(client.item(switchName));
        QAction *action = tray.action(actionName);
        QVERIFY(action);
        // Pairs the two states, so that one comparison demands both that they agree and that they
        // have the wanted value. The states are read anew on each call, which lets QTRY_COMPARE
        // poll them.
        const auto shown = [&] { return std::pair(client.item(switchName)->property("checked").toBool(), action->isChecked()); };
        // The kill switch is offered only with the whole device.
        const auto killSwitchOffered = [&] { return client.item(QStringLiteral("killSwitchSwitch"))->isEnabled(); };
        QCOMPARE(shown(), std::pair(before, before));
        // This holds for the system proxy rows too, although their `before` is true: no row starts
        // with the full device on.
        QVERIFY(!killSwitchOffered());

        // One place by pointer, then back from the other, the card by keyboard.
        if (trayFirst)
            action->trigger();
        else
            QVERIFY(client.click(switchName));
        QTRY_COMPARE(shown(), std::pair(!before, !before));
        // The expected value comes from the store because the rows change different preferences. A
        // full device row has just turned that one on, whereas a system proxy row has changed
        // another.
        QCOMPARE(killSwitchOffered(), registry.get<SettingsStore>().fullDeviceEnabled().value());
        if (trayFirst) {
            // The switch is sought by its own text, read from the item, so the step doesn't depend
            // on the wording. Space acts on the focused control, which is why the focus has to get
            // there first.
            QVERIFY(AccessibleControls::tabTo(client.window, client.item(switchName)->property("text").toString()));
            QTest::keyClick(client.window, Qt::Key_Space);
        } else {
            action->trigger();
        }
        QTRY_COMPARE(shown(), std::pair(before, before));
        QVERIFY(!killSwitchOffered());
    }

    void theFeedbackMailTakesTheDiagnosticsOnlyWhenAsked()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::UserCenter);
        QTRY_VERIFY(client.item("mailButton"));
        // Takes the body out of a recorded mail address. FullyDecoded turns the percent escapes
        // back into characters, without which the later search for text with spaces and a line
        // break would not match. The index must already exist, so the calls follow a wait for the
        // list's size.
        const auto mailBody = [&client](int index) {
            return QUrlQuery(client.urlOpener().opened[index].first).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        };
        // The plain mail is the first choice.
        QVERIFY(client.click("mailButton"));
        QTRY_VERIFY(client.item("firstButton"));
        QCOMPARE(client.text("firstButton"), QStringLiteral("Mail only"));
        QCOMPARE(client.text("secondButton"), QStringLiteral("Include"));
        QVERIFY(client.click("firstButton"));
        QTRY_COMPARE(client.urlOpener().opened.size(), 1);
        QCOMPARE(client.urlOpener().opened[0].first.scheme(), QStringLiteral("mailto"));
        QVERIFY(!mailBody(0).contains(QStringLiteral("diagnostics")));

        // The first dialog has to be gone before the icon is clicked again. Otherwise the wait for
        // secondButton could be met by the old dialog's button.
        QTRY_VERIFY(!client.item("firstButton"));
        QVERIFY(client.click("mailButton"));
        QTRY_VERIFY(client.item("secondButton"));
        QVERIFY(client.click("secondButton"));
        QTRY_COMPARE(client.urlOpener().opened.size(), 2);
        QVERIFY(mailBody(1).contains(QStringLiteral("Tarnwick VPN diagnostics\nApp version: ")));
    }

    void copyDiagnosticsCopiesTheReportAndSaysSo()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::UserCenter);
        // Emptied first, so that a report found here later comes from the click and not from
        // something copied before.
        QGuiApplication::clipboard()->clear();
        QTRY_VERIFY(client.item("copyDiagnosticsButton"));
        QCOMPARE(client.text("copyDiagnosticsButton"), QStringLiteral("Copy diagnostics"));
        QVERIFY(client.click("copyDiagnosticsButton"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("Diagnostics copied to the clipboard"));
        const QString copied = QGuiApplication::clipboard()->text();
        // On failure this prints the copied text, which shows at once how the report really
        // begins.
        QVERIFY2(copied.startsWith(QStringLiteral("Tarnwick VPN diagnostics\n")), qPrintable(copied));
        // The leading line break ties each match to the start of a line. The closing one in the
        // next check also fixes where that line ends.
        QVERIFY(copied.contains(QStringLiteral("\nTunnel: disconnected")));
        QVERIFY(copied.contains(QStringLiteral("\nSystem proxy: preference on; set by the tunnel service: not reported\n")));
    }

    void deletingWhileSignedOutIsRefusedAfterTheConfirmation()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::UserCenter);
        QTRY_VERIFY(client.item("deleteAccountLink"));
        QVERIFY(client.click("deleteAccountLink"));
        QTRY_VERIFY(client.item("firstButton"));
        // Here the grey first button deletes and the blue second one cancels.
        QCOMPARE(client.text("firstButton"), QStringLiteral("Confirm"));
        QCOMPARE(client.text("secondButton"), QStringLiteral("Cancel"));
        QVERIFY(client.click("secondButton"));
        QTRY_VERIFY(!client.item("firstButton"));
        // After a cancel nothing should happen, and there is no event for that to wait on. The 50
        // ms give a late toast time to appear before it is ruled out.
        QTest::qWait(50);
        QVERIFY(!client.item("toastBar"));

        // The second round confirms instead. The refusal comes after the question, so being signed
        // out does not keep the dialog from opening.
        QVERIFY(client.click("deleteAccountLink"));
        QTRY_VERIFY(client.item("firstButton"));
        QVERIFY(client.click("firstButton"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("Not logged in, cannot do this"));
    }

    void signingInIsOfferedByTheCardAndClosedByAClickOutside()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::UserCenter);
        QTRY_VERIFY(client.item("signedOutCard"));
        QVERIFY(client.click("signedOutCard"));
        QTRY_VERIFY(client.item("emailField"));
        QCOMPARE(client.text("signInTitle"), QStringLiteral("Email Login"));
        QCOMPARE(client.item("emailField")->width() + 40, 330.0); // the card's width less its margins
        // Nothing has been typed yet: the button stays off for an empty field, before any error is
        // shown.
        QVERIFY(!client.item("continueButton")->isEnabled());

        QVERIFY(client.click("emailField"));
        // Typed in two parts into one field. An ending of ".c" is one letter short and brings the
        // error; adding "om" makes it ".com", which clears the error and enables the button.
        client.type("pat@example.c");
        QTRY_VERIFY(client.item("emailFormatError"));
        QCOMPARE(client.text("emailFormatError"), QStringLiteral("The email format is incorrect"));
        client.type("om");
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(!client.item("emailFormatError"));
        // Set through the property and not by keys, so the dialog has to follow the field's text
        // however it changes.
        client.item("emailField")->setProperty("text", QString());
        QTRY_VERIFY(!client.item("continueButton")->isEnabled());
        QVERIFY(!client.item("emailFormatError")); // an empty field shows no error

        // The point lies near the lower left corner of the 800 by 640 window, away from the card.
        // With another window size it must still fall inside the window and outside the card.
        QTest::mouseClick(client.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 600));
        QTRY_VERIFY(!client.item("emailField"));
        // The click closes the dialog alone and leaves the page beneath it open.
        QCOMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::UserCenter);
        QVERIFY(!client.item("toastBar"));
    }

    void aPastedCodeKeepsItsDigits_data()
    {
        // Each pasted text holds exactly six digits among other characters, and the code is those
        // digits in their order: "98-76-54" gives 987654. The code is a QByteArray because it is
        // searched for in the raw body of a request.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QByteArray>("code");
        QTest::addRow("two groups") << "123 456" << QByteArray("123456");
        QTest::addRow("dashes") << "98-76-54" << QByteArray("987654");
        QTest::addRow("a line from the mail") << "Your code: 246810\n" << QByteArray("246810");
    }
    void aPastedCodeKeepsItsDigits()
    {
        QFETCH(QString, pasted);
        QFETCH(QByteArray, code);
        // The peer comes before the client, which needs its address on construction, and so it
        // also outlives the client. The answer for sendCode has to be in place before the continue
        // button is clicked, as the code boxes come after that step.
        ScriptedHttpPeer service;
        service.answerPath("/v2/account/sendCode", CannedAnswer::json(R"({"code":0,"message":"","data":true})"));
        ClientFixture client(QStringLiteral("en_US"), service.baseAddress());
        openOver(client, Navigator::Screen::UserCenter);
        QVERIFY(client.click("signedOutCard"));
        QTRY_VERIFY(client.item("emailField"));
        client.type("pat@example.com");
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(client.click("continueButton"));
        // The paste goes to whatever has the focus, so it must wait until the first box has it.
        // The && keeps hasActiveFocus() from being called while the box does not exist yet.
        QTRY_VERIFY(client.item("codeBox0") && client.item("codeBox0")->hasActiveFocus());

        QGuiApplication::clipboard()->setText(pasted);
        QTest::keySequence(client.window, QKeySequence::Paste);
        // The six boxes fill and the code goes out at once.
        const auto signInRequest = [&service]() -> const ReceivedRequest * {
            for (const ReceivedRequest &request : service.requests())
                if (request.path == "/v2/account/loginAndBind")
                    return &request;
            return nullptr;
        };
        // No button is clicked after the paste, so the arrival of this request shows that filling
        // the boxes is enough to send the code.
        QTRY_VERIFY(signInRequest());
        // With the quotes in the match the code must be sent as a JSON string of just these
        // digits; a longer one would fail.
        QVERIFY2(signInRequest()->body.contains("\"code\":\"" + code + "\""), signInRequest()->body.constData());
    }

    void theSubscriptionPageSaysPurchasesAreNotOfferedHere()
    {
        ClientFixture client;
        // At 800 by 700 the mascot is expected to show. The test with a window of 500 by 600
        // expects it to be left out.
        openOver(client, Navigator::Screen::Subscription, QSize(800, 700));
        QTRY_COMPARE(client.text("noticeButton"), QStringLiteral("Got it"));
        QVERIFY(client.item("subscriptionMascot"));
        QCOMPARE(client.text("subscriptionTitle"), QStringLiteral("\u2764\uFE0FUnlock All Content.\u2764\uFE0F"));

        QVERIFY(client.click("noticeButton"));
        QTRY_VERIFY(!client.item("noticeButton"));
        // The button closes the notice and not the page under it.
        QCOMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::Subscription);

        // Indexes start at 0, so the carousel rests on its second card, the one whose name and
        // stars are read next.
        QCOMPARE(client.item("featureCarousel")->property("currentIndex").toInt(), 1);
        QCOMPARE(client.text("featureName1"), QStringLiteral("Private & Secure"));
        // The first character is a filled star and U+2606 an outlined one: card 1 shows five of
        // five, card 2 four of five.
        QCOMPARE(client.text("featureStars1"), QStringLiteral("\u2605\u2605\u2605\u2605\u2605"));
        QCOMPARE(client.text("featureStars2"), QStringLiteral("\u2605\u2605\u2605\u2605\u2606"));

        // "continue" and "Restore" change nothing; the legal links open their pages.
        QVERIFY(client.click("subscribeButton"));
        QVERIFY(client.click("restoreLink"));
        // Gives a notice, a toast or an opened address time to turn up before the checks say that
        // none did.
        QTest::qWait(50);
        QVERIFY(!client.item("noticeButton"));
        QVERIFY(!client.item("toastBar"));
        // With the list still empty here, the size of 1 awaited below can be put down to the terms
        // link.
        QVERIFY(client.urlOpener().opened.isEmpty());
        QVERIFY(client.click("termsLink"));
        QTRY_COMPARE(client.urlOpener().opened.size(), 1);

        // Every opening tells it again.
        QVERIFY(client.click("closeButton"));
        // The page has to be off the top before it is opened again, so that the notice found
        // afterwards belongs to a new opening.
        QTRY_COMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::Main);
        Registry::instance().get<Navigator>().openScreen(Navigator::Screen::Subscription, Navigator::Transition::SlideFromBottom, 0ms);
        QTRY_COMPARE(client.text("noticeButton"), QStringLiteral("Got it"));
    }

    void aLowWindowLeavesTheMascotOut()
    {
        ClientFixture client;
        openOver(client, Navigator::Screen::Subscription, QSize(500, 600));
        // The notice shows that the page has loaded, so the missing mascot is due to the layout
        // and not to an early look.
        QTRY_VERIFY(client.item("noticeButton"));
        QVERIFY(!client.item("subscriptionMascot"));
        // Narrow: a carousel page takes 92 % of the width.
        const QQuickItem *carousel = client.item("featureCarousel");
        // The width is read from the card's parent, which is the carousel's page. A carousel 500
        // wide would have pages of 460.
        QCOMPARE(client.item("featureCard1")->parentItem()->width(), carousel->width() * 0.92);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the moc output has to be included after it for
// the test to link.
QTEST_MAIN(TestAccountScreens)
#include "tst_accountscreens.moc"
