#include "support/ClientFixture.h"
#include "app/Navigator.h"
#include "core/Registry.h"
#include "device/SettingsStore.h"

#include <QTest>

namespace {
Navigator &navigator()
{
    return Registry::instance().get<Navigator>();
}

/** A client that has been started before: straight to the main screen. */
std::unique_ptr<ClientFixture> returningUser(QSize window = QSize(800, 640))
{
    auto client = std::make_unique<ClientFixture>();
    Registry::instance().get<SettingsStore>().setFirstUse(false);
    client->showWindow(window);
    if (!QTest::qWaitFor([&] { return navigator().topScreen() == QLatin1String("main"); }, 5000) || !client->settle())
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

        client->tunnelService.sendEvent({{"status", 1}});
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Connecting..."));
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QVERIFY(client->item("heart"));
        QVERIFY(client->item("redDot")); // steady while connected

        client->tunnelService.sendEvent({{"status", 0}, {"error", "Lost the connection to server 127.0.1.1:8443"}});
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QTRY_COMPARE(client->text("toastText"), QStringLiteral("Lost the connection to server 127.0.1.1:8443"));
        QVERIFY(!client->item("heart"));
        QVERIFY(!client->item("redDot")); // not the first use and not connected
    }

    void tappingConnectShowsConnectingThenTheFailure()
    {
        auto client = returningUser();
        QTRY_VERIFY(client->item("connectButton"));
        QVERIFY(client->click("connectButton"));
        QCOMPARE(client->text("connectLabel"), QStringLiteral("Connecting..."));
        QTRY_COMPARE_WITH_TIMEOUT(client->text("toastText"),
                                  QStringLiteral("Failed to get user information, please check your network"), 10000);
        QTRY_COMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));

        // While connecting or connected a tap stops at once.
        client->tunnelService.sendEvent({{"status", 2}});
        QTRY_COMPARE(client->text("connectLabel"), QString::fromUtf8("Connected ✅"));
        QVERIFY(client->click("connectButton"));
        QCOMPARE(client->text("connectLabel"), QStringLiteral("Waiting to connect"));
        QTRY_VERIFY(client->tunnelService.methods().contains(QStringLiteral("stop")));
    }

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

    void theLocationScreenOffersFastAndReportsAMissingList()
    {
        auto client = returningUser();
        QTRY_VERIFY(client->item("locationCard"));
        QCOMPARE(client->text("locationName"), QStringLiteral("FAST"));
        QVERIFY(client->click("locationCard"));
        QTRY_VERIFY(client->item("serverRow0"));
        QVERIFY(client->settle());
        QVERIFY(!client->item("serverRow1"));
        QTRY_COMPARE_WITH_TIMEOUT(client->text("toastText"),
                                  QStringLiteral("Failed to get server list, please check your network"), 10000);

        // A second tap while the screen is on top pushes nothing.
        const int depth = navigator().depth();
        navigator().open(QStringLiteral("location"), Navigator::Transition::SlideFromBottom, 500);
        QCOMPARE(navigator().depth(), depth);

        QVERIFY(client->click("serverRow0"));
        QTRY_COMPARE(navigator().topScreen(), QStringLiteral("main"));
        // The pick connects at once: the status comes first.
        QTRY_VERIFY(client->tunnelService.methods().contains(QStringLiteral("getStatus")));
    }

    void theFirstStartShowsTheHelpTipAndABlinkingDot()
    {
        ClientFixture client;
        client.showWindow();
        QTRY_VERIFY(client.item("agreeButton"));
        QVERIFY(client.click("agreeButton"));
        QTRY_VERIFY_WITH_TIMEOUT(client.object("helpTip") && client.object("helpTip")->property("visible").toBool(), 5000);
        QVERIFY(client.item("redDot"));
        QCOMPARE(Registry::instance().get<SettingsStore>().isFirstUse().value(), false);
    }
};

QTEST_MAIN(TestMainScreen)
#include "tst_mainscreen.moc"
