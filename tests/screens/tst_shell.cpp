/*
 * Tests what surrounds the screens: the start-up with and without consent, the table of pages
 * behind the navigator, its refusal of unknown screens, and the toasts and notices. Most tests run
 * a whole client and watch the navigator from the Registry, while the page table is checked on a
 * bare Navigator with no window. Clearing first use before showWindow() decides which start is
 * played, since a fresh client asks for consent and waits for it before it loads.
 */
#include "support/ClientFixture.h"
#include "app/ScreenPages.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"

#include <QFile>
#include <QMetaEnum>
#include <QTest>

// Collects the texts a signal delivers, in order. A slot is needed because the label's signal is
// connected by its signature as text, which takes no lambda. The target has to be set before the
// first signal, as record() does not check it.
class TextRecorder : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void record(const QString &text) { target->append(text); }

public:
    QStringList *target = nullptr;
};

class TestShell : public QObject
{
    Q_OBJECT

    TextRecorder recorder;

private Q_SLOTS:
    void theFirstStartWaitsForConsentThenLoads()
    {
        ClientFixture client;
        QVERIFY(client.showWindow());
        QTRY_VERIFY(client.item("agreeButton"));
        QCOMPARE(client.text("consentTitle"), QStringLiteral("Your privacy comes first"));
        QCOMPARE(client.text("loadingLabel"), QStringLiteral("Loading configuration..."));

        // Clicking beside the dialog leaves it open, and the labels do not move meanwhile.
        QTest::mouseClick(client.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::qWait(50);
        QVERIFY(client.item("agreeButton"));
        QCOMPARE(client.text("loadingLabel"), QStringLiteral("Loading configuration..."));

        QQuickItem *statement = client.item("consentStatement");
        // Scrolls the statement to its end, so that the link lies within the visible part and can
        // be clicked: content 500 high in a view of 200 gives a contentY of 300.
        statement->setProperty("contentY", statement->property("contentHeight").toReal() - statement->height());
        QVERIFY(client.click("privacyPolicyLink"));
        QTRY_COMPARE(client.urlOpener().opened.size(), 1);
        QVERIFY(client.urlOpener().opened[0].first.toString().endsWith("privacy-policy.html"));
        QVERIFY(client.urlOpener().asked.isEmpty()); // the consent link opens without asking first
        QVERIFY(client.item("agreeButton")); // and the dialog stays

        QStringList shownLabels;
        // Connected before the click, so that no change is missed. The text already on show,
        // Loading configuration..., is not recorded; only the two changes after it are expected.
        connect(client.item("loadingLabel"), SIGNAL(textChanged(QString)), &recorder, SLOT(record(QString)));
        recorder.target = &shownLabels;
        QVERIFY(client.click("agreeButton"));
        QTRY_VERIFY(!client.item("agreeButton"));
        Navigator &navigator = Registry::instance().get<Navigator>();
        QTRY_COMPARE(navigator.topScreen(), Navigator::Screen::Main);
        QCOMPARE(shownLabels, QStringList({"Initing...", "Ready~"}));
        QCOMPARE(navigator.depth(), 1); // nothing to go back to
    }

    void everyScreenHasItsPage()
    {
        Navigator navigator;
        registerScreenPages(navigator);
        // The list of screens comes from the enum's meta-object, so a screen added later without a
        // page fails here by itself, with its key as the message.
        const QMetaEnum screens = QMetaEnum::fromType<Navigator::Screen>();
        const QUrl appRoot(QStringLiteral("qrc:/qt/qml/Tarnwick/app/AppRoot.qml"));
        for (int i = 0; i < screens.keyCount(); ++i) {
            const auto screen = Navigator::Screen(screens.value(i));
            if (screen == Navigator::Screen::None)
                continue;
            const QString name = navigator.pageOf(screen);
            QVERIFY2(!name.isEmpty(), screens.key(i));
            // Page names are relative to AppRoot.qml and are resolved the way a link in it would
            // be. QFile knows resources by a leading colon instead of the qrc scheme, so a page
            // X.qml is looked for at :/qt/qml/Tarnwick/app/X.qml.
            QVERIFY2(QFile::exists(u':' + appRoot.resolved(QUrl(name)).path()), screens.key(i));
        }
    }

    void aValueThatNamesNoScreenIsRefusedLoudly()
    {
        ClientFixture client;
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QVERIFY(client.showWindow());
        Navigator &navigator = Registry::instance().get<Navigator>();
        QTRY_COMPARE(navigator.topScreen(), Navigator::Screen::Main);
        // Has to be announced before the call that logs it. It also makes the message a
        // requirement, as the test fails if it does not come.
        QTest::ignoreMessage(QtCriticalMsg, "Navigator: 99 names no screen");
        navigator.openScreen(Navigator::Screen(99), Navigator::Transition::Fade);
        // Neither the screen on top nor the depth may change, so the refused value has pushed
        // nothing.
        QCOMPARE(navigator.topScreen(), Navigator::Screen::Main);
        QCOMPARE(navigator.depth(), 1);
    }

    void laterStartsLoadWithoutAsking()
    {
        ClientFixture client;
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QVERIFY(client.showWindow());
        QTRY_COMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::Main);
        QVERIFY(!client.item("agreeButton"));
    }

    // Width and height differ together between the rows, so the card's two sides are checked as a
    // pair.
    void theConsentCardFollowsTheWindowThresholds_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSizeF>("card");
        QTest::addRow("wide and tall") << QSize(800, 700) << QSizeF(480, 280);
        QTest::addRow("narrow and low") << QSize(500, 600) << QSizeF(410, 420);
    }
    void theConsentCardFollowsTheWindowThresholds()
    {
        QFETCH(QSize, window);
        QFETCH(QSizeF, card);
        ClientFixture client;
        QVERIFY(client.showWindow(window));
        QTRY_VERIFY(client.item("agreeButton"));
        const QQuickItem *statement = client.item("consentStatement");
        // The statement's parent is the item whose size is the card's; it is reached this way and
        // not by a name of its own.
        const QQuickItem *dialogContent = statement->parentItem();
        QCOMPARE(dialogContent->size(), card);
        QVERIFY(statement->property("contentHeight").toReal() > statement->height()); // it scrolls
    }

    void toastsAndErrorNoticesShowTheirText()
    {
        ClientFixture client;
        Registry::instance().get<SettingsStore>().setFirstUse(false);
        QVERIFY(client.showWindow());
        Navigator &navigator = Registry::instance().get<Navigator>();
        // Called with no wait for the main screen, so a toast has to appear even while the client
        // is still starting.
        navigator.showToast(QStringLiteral("Failed to get server list, please check your network"));
        QTRY_COMPARE(client.text("toastText"), QStringLiteral("Failed to get server list, please check your network"));
        navigator.showErrorNotice(QStringLiteral("Could not open email app"));
        QTRY_COMPARE(client.text("errorNoticeText"), QStringLiteral("Could not open email app"));
        // Closing a screen while the notice shows closes only the notice.
        navigator.closeScreen();
        QTRY_VERIFY(!client.item("errorNoticeText"));
    }
};

QTEST_MAIN(TestShell)
#include "tst_shell.moc"
