/*
 * Drives the assistant screen, a grid of option cards, and checks its layout and where some of its
 * cards lead. Each test begins with openAssistant, which returns once the grid has placed its
 * cards, so clicks and measurements meet a finished layout. A clicked card either opens a scenario
 * dialog, whose flow adds lines one after another, or leads to another screen. What happened is
 * read from the dialog's texts, the navigator's top screen and the methods called on the tunnel
 * service.
 */
#include "support/ClientFixture.h"
#include "navigation/Navigator.h"
#include "assistant/ScenarioDialog.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"

#include <QPointer>
#include <QTest>

namespace {
/** The client's window on the assistant screen, past the loading page. */
bool openAssistant(ClientFixture &client, QSize size)
{
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    // Failures come back as false instead of through QVERIFY, which would leave just this
    // function. The caller's own QVERIFY then ends the test.
    if (!client.showWindow(size))
        return false;
    Navigator &navigator = Registry::instance().get<Navigator>();
    if (!QTest::qWaitFor([&] { return navigator.topScreen() == Navigator::Screen::Main; }, 10000))
        return false;
    navigator.open(Navigator::Screen::Assistant, Navigator::Transition::Fade, 0);
    // The grid places its cards when it is next polished, once they have their size: the last
    // card then sits beside another one.
    return QTest::qWaitFor([&] {
        // With six cards, option5 ends its row in two columns as in three, so once placed it lies
        // at least one card width from the left. At x 0, or without a width, it keeps the wait
        // going. Another number of cards needs another condition here.
        const QQuickItem *last = client.item(QStringLiteral("option5"));
        return last && last->width() > 0 && last->x() >= last->width();
    }, 5000);
}
} // namespace

class TestAssistantScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGridFollowsTheWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<qreal>("ratio");
        // The two widths fix the breakpoint: 600 is the last narrow one and 601 the first wide
        // one.
        QTest::addRow("600 is narrow") << 600 << 2 << 1.25;
        QTest::addRow("601 is wide") << 601 << 3 << 1.5;
    }
    void theGridFollowsTheWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(qreal, ratio);
        ClientFixture client;
        QVERIFY(openAssistant(client, QSize(width, 700)));
        QCOMPARE(client.text("assistantTitle"), QStringLiteral("Your Smart Helper"));
        QCOMPARE(client.item("optionGrid")->property("columns").toInt(), columns);
        const QQuickItem *card = client.item("option0");
        QCOMPARE(card->width() / card->height(), ratio);
        QCOMPARE(client.text("optionLabel1"), QStringLiteral("I want to watch UK streaming"));
    }

    void aScenarioDialogRunsOnAfterItIsClosed()
    {
        ClientFixture client;
        QVERIFY(openAssistant(client, QSize(800, 640)));
        Delays::setScale(1.0); // real pauses: the dialog closes before the flow's next line
        QVERIFY(client.click("option4")); // fastest
        QTRY_COMPARE(client.text("scenarioLine0"), QStringLiteral("1. Selecting matching servers..."));
        QCOMPARE(client.text("scenarioTitle"), QStringLiteral("Setting up for you"));
        QCOMPARE(client.item("scenarioButton")->width(), client.item("scenarioTitle")->width());
        QCOMPARE(client.item("scenarioCard")->width(), 400.0);
        // A QPointer turns null when its object is deleted, which the last check waits for. It is
        // fetched while the card shows, since the card is the way to the dialog and goes when it
        // closes.
        QPointer<ScenarioDialog> dialog = qobject_cast<ScenarioDialog *>(client.item("scenarioCard")->property("dialog").value<QObject *>());
        QVERIFY(dialog);
        // A copy that outlives the dialog: the final lines can still be compared if it has been
        // deleted by then. With the dialog as the connection's context, the link ends with it.
        QStringList lines = dialog->lines();
        connect(dialog, &ScenarioDialog::textsChanged, dialog, [&] { lines = dialog->lines(); });

        QVERIFY(client.click("scenarioButton"));
        QTRY_VERIFY(!client.item("scenarioTitle"));
        // Just one line existed at the close, so the second one awaited below was added
        // afterwards.
        QCOMPARE(lines.size(), 1);
        QCOMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::Assistant);
        // Without a service nothing matches: the flow still adds its line to the closed dialog,
        // which goes once the flow has ended.
        QTRY_COMPARE_WITH_TIMEOUT(lines, QStringList({"1. Selecting matching servers...", "2. ❌Switch failed, no matching server found"}), 30000);
        QTRY_VERIFY(!dialog);
    }

    void theNarrowDialogTakesMostOfTheWidth()
    {
        ClientFixture client;
        QVERIFY(openAssistant(client, QSize(500, 700)));
        QVERIFY(client.click("option0"));
        QTRY_VERIFY(client.item("scenarioLine1")); // the lines grow while it shows
        // That is 90 % of the 500 wide window, whereas the 800 wide one above has a card of 400,
        // half its width.
        QCOMPARE(client.item("scenarioCard")->width(), 450.0);
    }

    void travelWithoutAPickShowsNoDialog()
    {
        ClientFixture client;
        QVERIFY(openAssistant(client, QSize(800, 640)));
        Navigator &navigator = Registry::instance().get<Navigator>();
        QVERIFY(client.click("option3"));
        QTRY_COMPARE(navigator.topScreen(), Navigator::Screen::Location);
        navigator.closeScreen();
        QTRY_COMPARE(navigator.topScreen(), Navigator::Screen::Assistant);
        // Leaves time for a dialog to appear after the return, since its absence can't be waited
        // for.
        QTest::qWait(100);
        QVERIFY(!client.item("scenarioTitle"));
        // The tunnel service's list of methods has no "start", so leaving the location screen
        // without a choice did not set off a connection.
        QVERIFY(!client.tunnelService.methods().contains(QStringLiteral("start")));
    }

    void multipleDevicesOpensTheUserCenterOnly()
    {
        ClientFixture client;
        QVERIFY(openAssistant(client, QSize(800, 640)));
        QVERIFY(client.click("option5"));
        QTRY_COMPARE(Registry::instance().get<Navigator>().topScreen(), Navigator::Screen::UserCenter);
        QVERIFY(!client.item("scenarioTitle"));
        QVERIFY(!client.tunnelService.methods().contains(QStringLiteral("start")));
    }
};

QTEST_MAIN(TestAssistantScreen)
#include "tst_assistant_screen.moc"
