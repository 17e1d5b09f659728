/*
 * Drives SubscriptionController inside a whole client that talks to a scripted HTTP peer and reads
 * a clock the tests move by hand. Rig queues the first answer and sets the clock before it builds
 * the client, and the tests then reach the controller and the settings through the shared
 * Registry. Answers arrive asynchronously, so a test polls for the first result before it checks
 * the rest. Later answers have to be queued before the call that asks for them. Only the table of
 * time texts at the end does without a client.
 */
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "account/SubscriptionController.h"
#include "Delays.h"
#include "Registry.h"
#include "device/SettingsStore.h"
#include "i18n/Translations.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// In milliseconds, like the expiry times, which the tests write as offsets from it.
constexpr qint64 now = 1'700'000'000'000;

// A null deviceUuid leaves the field out of the record altogether. Chained arg() calls fill the
// lowest marker left, so the expiry must come first to land in %1 and the uuid part in %2.
QByteArray subInfo(qint64 expiryTime, const QString &deviceUuid = QString())
{
    const QString uuid = deviceUuid.isNull() ? QString() : QStringLiteral(",\"deviceUuid\":\"%1\"").arg(deviceUuid);
    return QStringLiteral("{\"code\":0,\"data\":{\"id\":\"r1\",\"uid\":\"u\",\"startTime\":0,\"expiryTime\":%1,"
                          "\"subscriptionStatus\":true%2}}")
        .arg(expiryTime)
        .arg(uuid)
        .toUtf8();
}

/** A client whose service answers the start-up refresh with `firstAnswer`, at a fixed "now". */
struct Rig
{
    explicit Rig(const CannedAnswer &firstAnswer)
    {
        peer.enqueue(firstAnswer);
        // The lambda reads clockMs at each call, so a test moves time by changing that member. It
        // holds this, so a Rig must stay where it was built.
        Clock::setSource([this] { return clockMs; });
        client = std::make_unique<ClientFixture>(QStringLiteral("en_US"), peer.baseAddress());
    }
    // The clock source outlives a Rig, so the lambda pointing into this one has to be dropped
    // here.
    ~Rig() { Clock::setSource({}); }

    SubscriptionController &holder() const { return Registry::instance().get<SubscriptionController>(); }
    SettingsStore &settings() const { return Registry::instance().get<SettingsStore>(); }

    qint64 clockMs = now;
    ScriptedHttpPeer peer;
    // Declared last and so destroyed first, while the peer it talks to still exists.
    std::unique_ptr<ClientFixture> client;
};

} // namespace

class TestSubscription : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCountdownTicksEverySecond()
    {
        // 90,061 seconds are 86,400 + 3,600 + 60 + 1, which is one of each unit in the text.
        Rig rig(CannedAnswer::json(subInfo(now + 90'061'000, QStringLiteral("uuid-1"))));
        QTRY_COMPARE(rig.holder().secondsLeft(), qint64(90061));
        QCOMPARE(rig.holder().timeLeftText(), QStringLiteral("01 day 01:01:01"));
        QCOMPARE(rig.settings().deviceUuid().value(), std::optional<QString>("uuid-1"));
        QVERIFY(rig.holder().countdownRunning());

        rig.clockMs += 1000;
        // Moving the clock changes nothing by itself. The new value shows at the countdown's next
        // tick, so it is polled for.
        QTRY_COMPARE(rig.holder().secondsLeft(), qint64(90060));
        QCOMPARE(rig.holder().timeLeftText(), QStringLiteral("01 day 01:01:00"));
    }

    void anEndedSubscriptionStopsTheCountdown_data()
    {
        QTest::addColumn<qint64>("expiry");
        QTest::addColumn<QString>("text");
        QTest::addRow("expired yesterday") << now - 86'400'000 << "00:00:00";
        // Only whole seconds count: 500 ms round down to 0, so this subscription has already
        // ended.
        QTest::addRow("half a second left") << now + 500 << "00:00:00";
    }
    void anEndedSubscriptionStopsTheCountdown()
    {
        QFETCH(qint64, expiry);
        QFETCH(QString, text);
        Rig rig(CannedAnswer::json(subInfo(expiry)));
        // Before the answer secondsLeft() is 0 as well, so the checks below would prove nothing
        // without this wait.
        QTRY_VERIFY(rig.holder().subscription());
        QCOMPARE(rig.holder().secondsLeft(), qint64(0));
        QCOMPARE(rig.holder().timeLeftText(), text);
        QVERIFY(!rig.holder().countdownRunning());
    }

    void aFailedRefreshKeepsWhatWasKnown()
    {
        Rig rig(CannedAnswer::json(subInfo(now + 3'600'000, QStringLiteral("uuid-1"))));
        QTRY_COMPARE(rig.holder().timeLeftText(), QStringLiteral("01:00:00"));

        rig.peer.enqueue(CannedAnswer::json(R"({"code":5,"message":"service busy"})"));
        const auto refreshed = await(rig.holder().refreshSubscription());
        // A code other than 0 fails the refresh, and the service's message follows a fixed prefix
        // with two spaces between them.
        QCOMPARE(refreshed.error(), QStringLiteral("device_info_network_error:  service busy"));
        QCOMPARE(rig.holder().subscription()->expiryTime, now + 3'600'000);
        QVERIFY(rig.holder().countdownRunning());

        // A record without a device uuid leaves the stored one alone.
        rig.peer.enqueue(CannedAnswer::json(subInfo(now + 7'200'000)));
        QVERIFY(await(rig.holder().refreshSubscription()).ok());
        // The clock has not moved, so 7,200,000 ms after now are exactly two hours.
        QCOMPARE(rig.holder().timeLeftText(), QStringLiteral("02:00:00"));
        QCOMPARE(rig.settings().deviceUuid().value(), std::optional<QString>("uuid-1"));
    }

    void beforeAnyAnswerNothingIsKnown()
    {
        Rig rig(CannedAnswer::never());
        // An empty text means not known yet, as opposed to the "00:00:00" of a subscription that
        // has ended.
        QCOMPARE(rig.holder().timeLeftText(), QString());
        QCOMPARE(rig.holder().secondsLeft(), qint64(0));
        QVERIFY(!rig.holder().subscription());
    }

    void theFeatureConfigurationIsStoredWhole()
    {
        Rig rig(CannedAnswer::json(subInfo(now)));
        rig.peer.enqueue(CannedAnswer::json(R"({"code":0,"data":{"smartRoute":true,"unknownFlag":1}})"));
        // Waits until the start-up refresh has used up the first answer, so that the one queued
        // above goes to fetchSubConfig().
        QTRY_VERIFY(rig.holder().subscription());
        await(rig.holder().fetchSubConfig());
        const QString stored = rig.settings().subConfig().value().value_or(QString());
        // What is stored is not the answer's own text. Fields the answer lacks are written as null
        // or with a default, smartRoute keeps its value, and unknownFlag is dropped.
        QVERIFY2(stored.startsWith(R"({"supportWhatsLink":null,"showNavigation":null)"), qPrintable(stored));
        QVERIFY(stored.contains(R"("smartRoute":true)"));
        QVERIFY(stored.contains(R"("showLessIndexAd":false,"showHowToUse":true)"));
        QVERIFY(!stored.contains("unknownFlag"));
    }

    void timeLeftTexts_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<QString>("text");
        QTest::addRow("nothing") << qint64(0) << "00:00:00";
        // One millisecond short of a day still rounds down to 23:59:59, and the day part appears
        // only from 86,400,000 ms on.
        QTest::addRow("under a day") << qint64(86'399'999) << "23:59:59";
        QTest::addRow("exactly a day") << qint64(86'400'000) << "01 day 00:00:00";
        // Days are padded to two digits but not cut to them.
        QTest::addRow("three-digit days") << qint64(123) * 86'400'000 + 5000 << "123 day 00:00:05";
    }
    void timeLeftTexts()
    {
        QFETCH(qint64, leftMs);
        QFETCH(QString, text);
        Translations translations{QLocale(QStringLiteral("en_US"))};
        QCOMPARE(SubscriptionController::timeLeftTextFor(leftMs, translations), text);
    }
};

QTEST_MAIN(TestSubscription)
#include "tst_subscription.moc"
