/*
 * Plays the tunnel service and the desktop towards the main screen, then reads labels, badges,
 * toasts and the traffic line back from the scene or looks at which methods the service was asked
 * for. Most tests start from returningUser(), which gets past the consent step and waits for the
 * main screen; the first-start test builds its client by hand. In the events, status 0 is waiting,
 * 1 is connecting and 2 is connected. Checks that retry wait for work done in the event loop,
 * while plain ones demand that the change has already happened.
 */
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "navigation/Navigator.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"
#include "connection/TrafficMeter.h"
#include "support/AccessibleControls.h"
#include "tunnel/VpnBridge.h"

#include <QColor>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QAccessible>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {
Navigator &navigator()
{
    return Registry::instance().get<Navigator>();
}

/** A client that has been started before: straight to the main screen. */
std::unique_ptr<ClientFixture> returningUser(QSize window = QSize(800, 640), const QString &locale = QStringLiteral("en_US"),
                                             const QUrl &service = QUrl())
{
    // With the default, empty address the requests for the servers and the user fail, which the
    // tests of the two network messages depend on.
    auto client = std::make_unique<ClientFixture>(locale, service);
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    client->showWindow(window);
    // settle() runs only once the main screen is on top, since the condition stops at the first
    // failure. A timeout just warns and leaves it to the test to fail.
    if (!QTest::qWaitFor([&] { return navigator().topScreen() == Navigator::Screen::Main; }, 5000) || !client->settle())
        qWarning("The main screen did not come up");
    return client;
}
} // namespace

class TestMainScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theButtonFollowsTheTunnelsStatus()
    {
        auto client = returningUser();
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QTRY_VERIFY(!client->tunnelService.requests.isEmpty()); // the screen asked for the status

        // Sent only after the client's first request has arrived, which shows that the channel is
        // open; an event sent sooner might reach nobody.
        client->tunnelService.sendEvent({{"status", 1}});
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Connecting..."));
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QVERIFY(client->item("heart"));
        QVERIFY(client->item("redDot")); // steady while connected

        // One event carries both the new status and the reason. The label goes back to waiting,
        // and the error text appears in the toast word for word.
        client->tunnelService.sendEvent({{"status", 0}, {"error", "Lost the connection to server 127.0.1.1:8443"}});
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QTRY_COMPARE(client->text("toastText"), QStringLiteral("Lost the connection to server 127.0.1.1:8443"));
        QVERIFY(!client->item("heart"));
        QVERIFY(!client->item("redDot")); // not the first use and not connected
    }

    // The badge needs status 2 together with a fullDevice that is boolean true. The notice needs a
    // blocking that is boolean true and a status other than 2. Other JSON types do not count as
    // true, so neither the text "true" nor the number 1 switches anything on.
    void theBadgeAndTheBlockedNoticeFollowTheServicesReport_data()
    {
        QTest::addColumn<QJsonObject>("event");
        QTest::addColumn<bool>("badge");
        QTest::addColumn<bool>("blocked");
        QTest::addRow("connected with the whole device") << QJsonObject{{"status", 2}, {"fullDevice", true}} << true << false;
        QTest::addRow("connected through the proxies only") << QJsonObject{{"status", 2}} << false << false;
        QTest::addRow("a flag that is no boolean") << QJsonObject{{"status", 2}, {"fullDevice", "true"}} << false << false;
        QTest::addRow("blocking while connected means nothing")
            << QJsonObject{{"status", 2}, {"fullDevice", true}, {"blocking", true}} << true << false;
        QTest::addRow("dropped, the kill switch holds")
            << QJsonObject{{"status", 0}, {"error", "Lost the connection to server 127.0.1.1:8443"}, {"blocking", true}} << false << true;
        QTest::addRow("coming back while blocked") << QJsonObject{{"status", 1}, {"blocking", true}} << false << true;
        QTest::addRow("the whole device while disconnected means nothing") << QJsonObject{{"status", 0}, {"fullDevice", true}} << false << false;
        QTest::addRow("a block that is no boolean") << QJsonObject{{"status", 0}, {"blocking", 1}} << false << false;
    }
    void theBadgeAndTheBlockedNoticeFollowTheServicesReport()
    {
        QFETCH(QJsonObject, event);
        QFETCH(bool, badge);
        QFETCH(bool, blocked);
        auto client = returningUser();
        QTRY_VERIFY(!client->tunnelService.requests.isEmpty()); // the channel is open
        // Several rows expect neither item, which is also the state before the event, so the
        // checks could pass without the event having arrived. Counting the bridge's signal proves
        // that it came through; the spy has to exist before the event is sent.
        QSignalSpy events(&Registry::instance().get<VpnBridge>(), &VpnBridge::statusEvent);
        client->tunnelService.sendEvent(event);
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(client->item("fullDeviceBadge") != nullptr, badge);
        QCOMPARE(client->item("blockedNotice") != nullptr, blocked);
        // The remaining steps need the unblock button, which belongs to the notice.
        if (!blocked)
            return;

        // Unblocking gives up the tunnel: the service stops and lifts the block, and says so.
        QCOMPARE(client->text("blockedText"), QStringLiteral("The internet is blocked because the tunnel dropped."));
        QVERIFY(client->click("unblockButton"));
        QTRY_VERIFY(client->tunnelService.methods().contains(QStringLiteral("stop")));
        // The event has no blocking field at all, and absence counts as false, so this is enough
        // to take the notice away.
        client->tunnelService.sendEvent({{"status", 0}});
        QTRY_VERIFY(!client->item("blockedNotice"));
    }

    void theDecorationsRestWhileTheWindowIsMinimised()
    {
        auto client = returningUser();
        // The pointer is used again after two status changes, so the floating part has to live
        // through them and not be rebuilt.
        QQuickItem *floating = client->item("floatingPart");
        QVERIFY(floating);
        // Takes the offset twice, 300 ms apart. A running animation gives two different values,
        // while a resting one leaves the property untouched, so comparing the reals exactly is
        // enough.
        const auto bobs = [floating] {
            const qreal before = floating->property("offset").toReal();
            QTest::qWait(300);
            return floating->property("offset").toReal() != before;
        };
        QVERIFY(bobs());

        client->window->showMinimized();
        QTRY_COMPARE(client->window->visibility(), QWindow::Minimized);
        QVERIFY(!bobs());
        // A minimised window still follows the tunnel: the label changes and the heart is created,
        // but it must not start beating until the window is back.
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QVERIFY(!client->object("heart")->property("beating").toBool());

        client->window->showNormal();
        QTRY_VERIFY(client->object("heart")->property("beating").toBool());
        // With the tunnel down again the floating part has to resume its bobbing, which shows that
        // the pause did not outlast the minimising.
        client->tunnelService.sendEvent({{"status", 0}});
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QVERIFY(bobs());
    }

    void theTrafficLineShowsRatesWhileConnectedAndOpensItsDetailsByKeyboard()
    {
        // Accessibility normally wakes up when an assistive tool asks for it. None need be running
        // here, so it is switched on by hand before the window is made; the tab step further down
        // depends on the controls' spoken texts.
        QAccessible::setActive(true);
        auto client = returningUser();
        const TrafficMeter &meter = Registry::instance().get<TrafficMeter>();
        // Sets what getTraffic answers from the next poll on. The counts are running totals, and
        // the rates come from their growth between polls.
        const auto answerCounts = [&client](qint64 up, qint64 down) {
            client->tunnelService.answers[QStringLiteral("getTraffic")] =
                FakeChannelServer::Answer::with(QJsonObject{{"up", up}, {"down", down}, {"since", qint64(1797519600000)}});
        };
        // In place before the tunnel connects, so that the first poll finds zero totals and the
        // later jump has a base to be measured from.
        answerCounts(0, 0);
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        // Without a connection there is no line to show, so the meter must not poll and the
        // service must not have been asked.
        QVERIFY(!client->item("trafficButton"));
        QVERIFY(!meter.polling());
        QVERIFY(!client->tunnelService.methods().contains(QStringLiteral("getTraffic")));

        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_VERIFY(client->item("trafficButton"));
        // The space between number and unit is a no-break one, U+00A0; an ordinary space in the
        // expected text would not match.
        QCOMPARE(client->text("upRateText"), QString::fromUtf8("0\u00a0B/s"));
        answerCounts(3 * 1024 * 1024, 40 * 1024 * 1024);
        // The exact rate depends on the time between two polls, so only its form is fixed: over
        // two seconds, 3 MB would read as 1.5 MB/s and 40 MB as 20 MB/s. The first digit must not
        // be zero, which rules out an idle reading.
        const QRegularExpression someRate(QString::fromUtf8("^[1-9][0-9.]*\u00a0MB/s$"));
        // Both rates are tested in one condition because the burst shows only briefly. With two
        // waits in a row, the second could begin after the rate had dropped back to zero.
        QTRY_VERIFY(someRate.match(client->text("upRateText")).hasMatch() && someRate.match(client->text("downRateText")).hasMatch());
        // Counts that stand still read as nothing moving.
        QTRY_COMPARE(client->text("downRateText"), QString::fromUtf8("0\u00a0B/s"));

        // A minimised window asks nothing.
        client->window->showMinimized();
        QTRY_VERIFY(!meter.polling());
        client->window->showNormal();
        QTRY_VERIFY(meter.polling());

        // Tab to the line, which a screen reader reads whole, and Enter opens the details.
        QVERIFY(AccessibleControls::tabTo(client->window, QString::fromUtf8("Sending 0\u00a0B/s, receiving 0\u00a0B/s")));
        QTest::keyClick(client->window, Qt::Key_Return);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Traffic);
        QVERIFY(client->settle());
        QVERIFY(client->item("trafficGraph"));
        // The details show the total and not the rate, so 3 * 1024 * 1024 bytes still read as 3.0
        // MB after the traffic has come to rest.
        QTRY_COMPARE(client->item("sentRow")->findChild<QQuickItem *>("value")->property("text").toString(), QString::fromUtf8("3.0\u00a0MB"));
        QVERIFY(meter.polling()); // the details watch in the main screen's stead
        QTest::keyClick(client->window, Qt::Key_Escape);
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);

        client->tunnelService.sendEvent({{"status", 0}});
        QTRY_VERIFY(!client->item("trafficButton"));
        QVERIFY(!meter.polling());
    }

    void tappingConnectShowsConnectingThenTheFailure()
    {
        auto client = returningUser();
        QTRY_VERIFY(client->item("connectButton"));
        QVERIFY(client->click("connectButton"));
        // Read without retrying: the click itself changes the label, before any request has been
        // answered.
        QCOMPARE(client->text("connectLabel"), QStringLiteral("Connecting..."));
        // The message comes only once the request for the user has failed, which may take longer
        // than the five seconds QTRY_COMPARE allows by default.
        QTRY_COMPARE_WITH_TIMEOUT(client->text("toastText"),
                                  QStringLiteral("Failed to get user information, please check your network"), 10000);
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));

        // While connecting or connected a tap stops at once.
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QVERIFY(client->click("connectButton"));
        // No status 0 has been sent, so the label changes on the tap alone and does not wait for
        // the service to confirm the stop.
        QCOMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QTRY_VERIFY(client->tunnelService.methods().contains(QStringLiteral("stop")));
    }

    // The two heights lie on either side of the limit: 1100 still gives the small button, and 1101
    // is the first height with the large one.
    void theButtonSizeFollowsTheWindowHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("side");
        QTest::addRow("1101 high") << 1101 << qreal(580);
        QTest::addRow("1100 high") << 1100 << qreal(380);
    }
    void theButtonSizeFollowsTheWindowHeight()
    {
        QFETCH(int, height);
        QFETCH(qreal, side);
        auto client = returningUser(QSize(800, height));
        QTRY_VERIFY(client->item("connectButton"));
        QTRY_COMPARE(client->item("connectButton")->width(), side);
    }

    void theScreenFollowsTheDesktopsSchemeInPlace()
    {
        auto client = returningUser();
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QObject *stack = client->object(QStringLiteral("screenStack"));
        QVERIFY(stack);
        // The page and one of its items are remembered before the first switch. Comparing the
        // pointers after each switch tells recolouring from rebuilding, which would give new
        // objects with the same look.
        auto *page = stack->property("currentItem").value<QQuickItem *>();
        QQuickItem *timeLeft = client->item(QStringLiteral("timeLeftText"));
        QVERIFY(page && timeLeft);
        // Lightness runs from 0 for black to 1 for white, so the test holds the contrast without
        // fixing exact colours.
        const auto lightness = [](QObject *item) { return item->property("color").value<QColor>().lightnessF(); };

        // Dark, light, dark covers a switch in each direction, whichever scheme the client started
        // in.
        for (const bool dark : {true, false, true}) {
            client->colorScheme().setDark(dark);
            // The colours are read straight after setDark() with no event loop in between, so they
            // must change at once; a colour animation would still show its old value here.
            const qreal background = lightness(page);
            const qreal text = lightness(timeLeft);
            QVERIFY2(dark ? background < 0.2 && text > 0.7 : background > 0.9 && text < 0.4,
                     qPrintable(QStringLiteral("background %1, text %2").arg(background).arg(text)));
            // The window's own colour has to follow too, or the old scheme would show wherever the
            // page does not cover the window.
            QCOMPARE(client->window->color(), page->property("color").value<QColor>());
            // Recoloured, not reloaded: the same screen and items, still showing the tunnel's state.
            QCOMPARE(stack->property("currentItem").value<QQuickItem *>(), page);
            QCOMPARE(client->item(QStringLiteral("timeLeftText")), timeLeft);
            QCOMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        }
    }

    void theLocationScreenOffersFastAndReportsAMissingList()
    {
        auto client = returningUser();
        QTRY_VERIFY(client->item("locationCard"));
        QCOMPARE(client->text("locationName"), QStringLiteral("FAST"));
        QVERIFY(client->click("locationCard"));
        // Row 0 is FAST, which needs no list and is there even though the request fails;
        // serverRow1 would exist only if servers had come in.
        QTRY_VERIFY(client->item("serverRow0"));
        QVERIFY(client->settle());
        QVERIFY(!client->item("serverRow1"));
        QTRY_COMPARE_WITH_TIMEOUT(client->text("toastText"),
                                  QStringLiteral("Failed to get server list, please check your network"), 10000);

        // A second tap while the screen is on top pushes nothing.
        const int depth = navigator().depth();
        // The repeated tap is played by asking the navigator directly for the screen that is
        // already on top. The depth taken just before has to stay the same.
        navigator().open(Navigator::Screen::Location, Navigator::Transition::SlideFromBottom, 500);
        QCOMPARE(navigator().depth(), depth);

        QVERIFY(client->click("serverRow0"));
        QTRY_COMPARE(navigator().topScreen(), Navigator::Screen::Main);
        // The pick connects at once: the status comes first.
        QTRY_VERIFY(client->tunnelService.methods().contains(QStringLiteral("getStatus")));
    }

    // Every locale runs twice, because a window 640 high gets the button of 380 and one 1101 high
    // that of 580. A translation added to localeCodes() is covered without a change here.
    void theLabelIsWholeAtEveryPhaseOfTheBounce_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("windowHeight");
        for (const QString &locale : Translations::localeCodes()) {
            QTest::addRow("%s, small button", qPrintable(locale)) << locale << 640;
            QTest::addRow("%s, large button", qPrintable(locale)) << locale << 1101;
        }
    }
    void theLabelIsWholeAtEveryPhaseOfTheBounce()
    {
        QFETCH(QString, locale);
        QFETCH(int, windowHeight);
        auto client = returningUser(QSize(800, windowHeight), locale);
        QQuickItem *button = client->item("connectButton");
        QVERIFY(button);
        const QRectF square(0, 0, button->width(), button->height());
        // The small button's side of 380 is the unit: scale is 1 there and 580 / 380, about 1.53,
        // for the large button, whose bounce then reaches about 64 up.
        const qreal scale = button->width() / 380;
        const Translations &texts = Registry::instance().get<Translations>();
        const QStringList keys = {"main_pux_btn_waiting", "main_pux_btn_connecting", "main_pux_btn_connected"};
        // The status doubles as the index into keys, so the order of the three keys must match the
        // status numbers.
        for (int status = 0; status < 3; ++status) {
            client->tunnelService.sendEvent({{"status", status}});
            QTRY_COMPARE(client->text("connectLabel"), texts.translate(keys[status]));
            QQuickItem *floating = client->item("floatingPart");
            QQuickItem *label = client->item("connectLabel");
            // The bounce's two ends: at rest, and 42 × scale up.
            for (const qreal offset : {0.0, -42 * scale}) {
                // The offset is written by hand and measured before the event loop runs again, so
                // the running bob cannot move the part in between.
                floating->setProperty("offset", offset);
                // Mapping into the button's coordinates takes the offset and the item's place in
                // the scene into account, so the box can be compared with the square directly.
                const QRectF box = label->mapRectToItem(button, QRectF(0, 0, label->width(), label->height()));
                QVERIFY2(square.contains(box), qPrintable(QStringLiteral("%1 at %2: the label's box %3,%4 %5x%6 leaves the square")
                                                              .arg(label->property("text").toString()).arg(offset)
                                                              .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
                // The text itself fits its box.
                QVERIFY(label->property("contentWidth").toReal() <= label->width() + 0.5);
                // The half unit allows for rounding in the text layout. Without this check the
                // label's box could lie inside the square while its text ran out of the box.
                QVERIFY(label->property("contentHeight").toReal() <= label->height() + 0.5);
            }
        }
    }

    void theHelpTipShowsOnHover()
    {
        auto client = returningUser();
        QQuickItem *badge = client->item("helpBadge");
        QVERIFY(badge);
        QVERIFY(!client->object("helpTip")->property("visible").toBool()); // no automatic tip after the first start
        // The point is 20 by 20 in from the badge's own corner and is turned into window
        // coordinates, which mouseMove() expects.
        QTest::mouseMove(client->window, badge->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(client->object("helpTip")->property("visible").toBool());
        QCOMPARE(client->object("helpTip")->property("text").toString(), QStringLiteral("See what we can do for you!"));
    }

    void namesFromTheServiceShowAsWritten()
    {
        // A picture in a name would be fetched from here if the name were read as markup.
        QTcpServer pictureHost;
        QVERIFY(pictureHost.listen(QHostAddress::LocalHost));
        const QString markup = QStringLiteral("<b>Bold</b><img src=\"http://127.0.0.1:%1/x.png\">").arg(pictureHost.serverPort());
        // Encodes the markup as a JSON string by way of an array, then cuts off the two brackets.
        // A text a"b becomes ["a\"b"] and then "a\"b", with its quotes and escapes, ready to be
        // spliced into the answers below.
        const QByteArray name = QJsonDocument(QJsonArray{markup}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
        ScriptedHttpPeer service;
        service.answerPath("/v2/Server/u2/all", CannedAnswer::json(R"({"code":0,"message":"","data":[{"ip":"127.0.0.9","port":443,"name":)"
                                                                   + name + R"(,"countryCode":"GB","vip":false}]})"));
        // The same name stands for the account and for its one device, so both texts of the user
        // centre are put to the test.
        service.answerPath("/v2/account/getUserProfile",
                           CannedAnswer::json(R"({"code":0,"message":"","data":{"id":"a1","name":)" + name
                                              + R"(,"subStatus":true,"expiryTime":1793952300000,"subscriptionList":[)"
                                              + R"({"id":"d1","uid":"u1","name":)" + name
                                              + R"(,"startTime":0,"expiryTime":1793952300000,"subscriptionStatus":false}]}})"));
        auto client = returningUser(QSize(800, 640), QStringLiteral("en_US"), service.baseAddress());

        // The text property holds the markup however it is drawn, so equality alone proves little.
        // The width decides: drawn as written, the item is as wide as all the characters of the
        // markup, give or take 2, while read as markup it would lose its tags.
        const auto showsAsWritten = [&markup](const QQuickItem *text) {
            const qreal written = QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(markup);
            return text->property("text").toString() == markup && qAbs(text->implicitWidth() - written) < 2;
        };
        QVERIFY(client->click("locationCard"));
        QTRY_VERIFY(client->item("serverRow1"));
        QVERIFY(client->settle());
        QVERIFY(showsAsWritten(client->item("serverRow1")->findChild<QQuickItem *>("name")));
        QVERIFY(client->click("serverRow1"));
        QTRY_COMPARE(client->text("locationName"), markup);
        QVERIFY(showsAsWritten(client->item("locationName")));

        navigator().openScreen(Navigator::Screen::UserCenter, Navigator::Transition::SlideFromRight, std::chrono::milliseconds(0));
        QTRY_VERIFY(client->item("deviceName0") && client->text("deviceName0") == markup);
        QVERIFY(showsAsWritten(client->item("deviceName0")));
        QVERIFY(showsAsWritten(client->item("accountName")));
        // Gives a fetch started by any of the screens time to connect; qWait() keeps the event
        // loop running, without which the server would not notice a connection.
        QTest::qWait(100);
        QVERIFY(!pictureHost.hasPendingConnections());
    }

    void theFirstStartShowsTheHelpTipAndABlinkingDot()
    {
        // Built directly, since returningUser() would clear the first-use setting this test is
        // about.
        ClientFixture client;
        client.showWindow();
        QTRY_VERIFY(client.item("agreeButton"));
        QVERIFY(client.click("agreeButton"));
        // The tip may not exist yet while loading goes on after the consent, so the pointer is
        // checked before its property is read.
        QTRY_VERIFY_WITH_TIMEOUT(client.object("helpTip") && client.object("helpTip")->property("visible").toBool(), 5000);
        QVERIFY(client.item("redDot"));
        // Agreeing has already stored that the first use is over, although the tip and the dot are
        // still showing in this run.
        QCOMPARE(Registry::instance().get<SettingsStore>().isFirstUse().value(), false);
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"
