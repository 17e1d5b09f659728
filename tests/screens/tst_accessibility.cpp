/*
 * Drives the client's window with key presses and clicks, and fails when AccessibleControls finds
 * faults on a screen or when the focus or the top screen is not the expected one. Accessibility is
 * switched on once, before the test functions run. Each function builds its own ClientFixture and,
 * except for the consent, brings it to the main screen through showMain. Faults pass from faultsOn
 * to VERIFY_NO_FAULTS, whose QVERIFY2 returns from the calling function, so a failed check skips
 * the rest of that walk.
 */
#include "support/AccessibleControls.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"

#include <QAccessible>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Looks the navigator up on each call, so no reference is carried over from one fixture to the
// next.
Navigator &navigator()
{
    return Registry::instance().get<Navigator>();
}

/** A client started before, on its main screen. */
bool showMain(ClientFixture &client)
{
    // Must come before showWindow: with first use still on, the consent appears instead of the
    // main screen.
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    // Each step runs only if the one before it succeeded, so a false result may mean no window, no
    // main screen within 10 s, or a client that did not settle.
    return client.showWindow() && QTest::qWaitFor([] { return navigator().topScreen() == Navigator::Screen::Main; }, 10000)
           && client.settle();
}

} // namespace

// Fails the test with the screen's faults, if it has any.
#define VERIFY_NO_FAULTS(client, screen)                                                                               \
    do {                                                                                                               \
        const QString faults = faultsOn(client, screen);                                                               \
        QVERIFY2(faults.isEmpty(), qPrintable(faults));                                                                \
    } while (false)

/** Every screen as a screen reader and a keyboard meet it. */
class TestAccessibility : public QObject
{
    Q_OBJECT

    /** The screen's faults in one line; empty when it has none. */
    static QString faultsOn(ClientFixture &client, const char *screen)
    {
        QTest::qWait(50); // a dialog's controls take their places on its next frame
        const QStringList faults = AccessibleControls::faults(client.window);
        // Faults "a" and "b" on "main" give "main: a; b". The empty string is what the macro takes
        // as a pass, so the screen's name is added only when there are faults.
        return faults.isEmpty() ? QString() : QStringLiteral("%1: %2").arg(QLatin1String(screen), faults.join(QStringLiteral("; ")));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // As when a screen reader runs: the controls take their roles only then.
        QAccessible::setActive(true);
    }

    // The walk runs once per row. Labels differ between the two, so the walk finds controls by
    // object name, or asks client.text for the label shown.
    void everyScreenNamesAndReachesItsControls_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addRow("English") << "en_US";
        QTest::addRow("Arabic") << "ar_SA";
    }
    void everyScreenNamesAndReachesItsControls()
    {
        QFETCH(QString, locale);
        {
            // In a scope of its own, so this client is gone before the next one starts; both use
            // the same Registry.
            ClientFixture client(locale);
            QVERIFY(client.showWindow());
            QTRY_VERIFY(client.item("agreeButton"));
            VERIFY_NO_FAULTS(client, "consent");
        }
        // Every request the screens make is answered "true": enough to ask for a code.
        ScriptedHttpPeer service;
        // Queued without a path, so it does not matter which screen asks first. A walk that makes
        // more requests may need more than 30.
        for (int answer = 0; answer < 30; ++answer)
            service.enqueue(CannedAnswer::json(R"({"code":0,"message":"","data":true})"));
        ClientFixture client(locale, service.baseAddress());
        QVERIFY(showMain(client));
        VERIFY_NO_FAULTS(client, "main");

        const std::pair<Navigator::Screen, const char *> screens[] = {
            {Navigator::Screen::Location, "location"}, {Navigator::Screen::Assistant, "assistant"}, {Navigator::Screen::Traffic, "traffic"},
            {Navigator::Screen::UserCenter, "userCenter"}};
        // The screens are opened one over another and not closed. UserCenter has to stay last,
        // because the steps after the loop work on its page.
        for (const auto &[screen, name] : screens) {
            navigator().openScreen(screen, Navigator::Transition::SlideFromRight, 0ms);
            QTRY_COMPARE(navigator().topScreen(), screen);
            QVERIFY(client.settle());
            VERIFY_NO_FAULTS(client, name);
        }

        // At the foot of the page, under the error notice of this service's odd answers: by keyboard.
        QVERIFY(AccessibleControls::tabTo(client.window, client.text("deleteAccountLink")));
        QTest::keyClick(client.window, Qt::Key_Return);
        QTRY_VERIFY(client.item("firstButton"));
        VERIFY_NO_FAULTS(client, "confirmation");
        // Leaves the dialog by its second button, then waits until it is gone, so the next click
        // reaches the page beneath.
        QVERIFY(client.click("secondButton"));
        QTRY_VERIFY(!client.item("firstButton"));

        QVERIFY(client.click("signedOutCard"));
        QTRY_VERIFY(client.item("emailField"));
        VERIFY_NO_FAULTS(client, "sign-in address");
        // No click first: this also relies on the address field having the keyboard when the
        // dialog opens.
        client.type(QStringLiteral("pat@example.com"));
        // The button is enabled only after the address is typed, and a click before that would not
        // move on.
        QTRY_VERIFY(client.item("continueButton")->isEnabled());
        QVERIFY(client.click("continueButton"));
        QTRY_VERIFY(client.item("codeBox0"));
        VERIFY_NO_FAULTS(client, "sign-in code");
        QTest::keyClick(client.window, Qt::Key_Escape);
        QTRY_VERIFY(!client.item("codeBox0"));

        // The notice lies over this screen at first, so the screen is checked twice: with the
        // notice, then without it.
        navigator().openScreen(Navigator::Screen::Subscription, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_VERIFY(client.item("noticeButton"));
        VERIFY_NO_FAULTS(client, "subscription notice");
        QVERIFY(client.click("noticeButton"));
        QTRY_VERIFY(!client.item("noticeButton"));
        VERIFY_NO_FAULTS(client, "subscription");

        // The loop checked only the assistant's first page; choosing an option here brings up its
        // progress.
        navigator().openScreen(Navigator::Screen::Assistant, Navigator::Transition::SlideFromRight, 0ms);
        QTRY_VERIFY(client.item("option4"));
        QVERIFY(client.settle());
        QVERIFY(client.click("option4"));
        QTRY_VERIFY(client.item("scenarioButton"));
        VERIFY_NO_FAULTS(client, "assistant progress");
    }

    void tabWalksTheMainScreenInReadingOrder()
    {
        ClientFixture client;
        QVERIFY(showMain(client));
        QStringList walked;
        // One press per name in the list below, starting from a window where nothing has been
        // tabbed to. A control added to the main screen's tab order changes both the count and the
        // list. The names are English, from the fixture's default locale.
        for (int press = 0; press < 6; ++press) {
            QTest::keyClick(client.window, Qt::Key_Tab);
            walked << AccessibleControls::focusedName(client.window);
        }
        QCOMPARE(walked, QStringList({"Tarnwick", "Your Smart Helper", "Subscription", "User Center", "Waiting to connect",
                                      "Location: FAST"}));
        // The focus shows: a frame around the focused control.
        const QQuickItem *focused = client.window->activeFocusItem();
        // Focus is on the sixth control here. With no focused item, frame stays null and the check
        // below fails instead of crashing.
        const QQuickItem *frame = focused ? focused->findChild<QQuickItem *>(QStringLiteral("focusFrame")) : nullptr;
        QVERIFY(frame && frame->isVisible());
        // The tip of the help badge shows while the keyboard is on it.
        QVERIFY(AccessibleControls::tabTo(client.window, QStringLiteral("Your Smart Helper")));
        // Polled, since the tip need not show in the same instant as the focus arrives.
        QTRY_VERIFY(client.object("helpTip")->property("visible").toBool());
    }

    void escapeClosesWhatMayBeClosed()
    {
        ClientFixture client;
        QVERIFY(showMain(client));
        QVERIFY(AccessibleControls::tabTo(client.window, QStringLiteral("User Center")));
        QTest::keyClick(client.window, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::UserCenter);
        // Lets the opening finish before Escape is pressed.
        QVERIFY(client.settle());
        QTest::keyClick(client.window, Qt::Key_Escape);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);
        // Back where it was before the screen opened.
        QCOMPARE(AccessibleControls::focusedName(client.window), QStringLiteral("User Center"));
        QTest::keyClick(client.window, Qt::Key_Escape);
        // Nothing should happen, so there is no change to wait for: a short fixed wait gives a
        // wrong reaction time to show.
        QTest::qWait(50);
        QCOMPARE(navigator().topScreen(), Navigator::Screen::Main);
    }

    void theConsentCannotBeEscaped()
    {
        ClientFixture client;
        QVERIFY(client.showWindow());
        QTRY_VERIFY(client.item("agreeButton"));
        QTest::keyClick(client.window, Qt::Key_Escape);
        // Gives Escape time to act; checking at once could pass before the screen had a chance to
        // close.
        QTest::qWait(100);
        QVERIFY(client.item("agreeButton"));
        // The keyboard reaches its button, and Enter agrees.
        QVERIFY(AccessibleControls::tabTo(client.window, client.text("agreeButton")));
        QTest::keyClick(client.window, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);
    }
};

// Supplies main and runs the slots. As the Q_OBJECT class sits in a .cpp file, its moc file has to
// be included after it, or the class would not link.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
