/*
 * Checks three separate pieces with tables: the history that turns running byte counts into rates,
 * the parsing of those counts from the service's JSON, and the text shown for a size. The history
 * gets its readings one by one together with their times, so no clock is involved. A rate comes
 * from two neighbouring readings that share the same beginning, and other readings only set a new
 * baseline.
 */
#include "connection/TrafficHistory.h"
#include "screens/main/TrafficScreenLogic.h"
#include "tunnel/TrafficCounts.h"

#include <QJsonDocument>
#include <QTest>

using Readings = QList<QList<qint64>>; // since, up, down, at (ms)

class TestTraffic : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratesFollowTheCounts_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<double>("up");
        QTest::addColumn<double>("down");
        QTest::addColumn<int>("kept");
        QTest::addColumn<qint64>("upTotal");

        QTest::addRow("one reading gives totals, no rate") << Readings{{7, 100, 200, 0}} << 0.0 << 0.0 << 0 << qint64(100);
        // The last step decides: 3000 - 1000 up and 8000 - 4000 down in one second. Three readings
        // make two rates.
        QTest::addRow("steady flow") << Readings{{7, 0, 0, 0}, {7, 1000, 4000, 1000}, {7, 3000, 8000, 2000}} << 2000.0 << 4000.0 << 2
                                     << qint64(3000);
        // 1500 bytes in 500 ms are 3000 per second.
        QTest::addRow("per second over an uneven step") << Readings{{7, 0, 0, 0}, {7, 1500, 0, 500}} << 3000.0 << 0.0 << 1 << qint64(1500);
        QTest::addRow("a reading no later than the last is ignored")
            << Readings{{7, 0, 0, 1000}, {7, 500, 500, 1000}, {7, 100, 100, 900}} << 0.0 << 0.0 << 0 << qint64(0);
        // Counts that go down under the same beginning are a new baseline, never a negative rate.
        QTest::addRow("wrap keeps the minute and resumes")
            << Readings{{7, 5000, 5000, 0}, {7, 6000, 7000, 1000}, {7, 100, 9000, 2000}, {7, 1100, 9500, 3000}} << 1000.0 << 500.0 << 2
            << qint64(1100);
        // Up grows from 1000 to 2000, but down falls from 1000 to 10, so the reading gives no rate
        // for either direction. The latest rate stays that of the step before, while the total
        // moves on to 2000.
        QTest::addRow("one direction going down is a wrap too")
            << Readings{{7, 0, 0, 0}, {7, 1000, 1000, 1000}, {7, 2000, 10, 2000}} << 1000.0 << 1000.0 << 1 << qint64(2000);
        // Both counts grow, yet since changes from 7 to 9, so the earlier rates are dropped and
        // not mixed with the new tunnel's.
        QTest::addRow("a new tunnel starts afresh") << Readings{{7, 5000, 5000, 0}, {7, 6000, 6000, 1000}, {9, 6500, 9000, 2000}} << 0.0 << 0.0
                                                    << 0 << qint64(6500);
        // A since that is smaller than before also counts as a new beginning. Afterwards 250 and
        // 750 bytes in half a second give 500 and 1500.
        QTest::addRow("a restarted service starts afresh, then rates resume")
            << Readings{{7, 90000, 90000, 0}, {7, 95000, 99000, 1000}, {3, 0, 0, 2000}, {3, 250, 750, 2500}} << 500.0 << 1500.0 << 1
            << qint64(250);
        // 71 readings make 70 rates, at seconds 1 to 70. Those from second 10 to 70 are kept, and
        // with both ends included that is 61.
        Readings minutes;
        for (qint64 second = 0; second <= 70; ++second)
            minutes.append({7, second * 100, second * 200, second * 1000});
        QTest::addRow("only the last minute is kept") << minutes << 100.0 << 200.0 << 61 << qint64(7000);
    }

    void ratesFollowTheCounts()
    {
        QFETCH(Readings, readings);
        TrafficHistory history;
        // A reading lists since first, whereas TrafficCounts takes up, down and since, hence the
        // changed order of the indexes.
        for (const auto &reading : readings)
            history.add(TrafficCounts{reading[1], reading[2], reading[0]}, reading[3]);
        QFETCH(double, up);
        QFETCH(double, down);
        QFETCH(int, kept);
        QFETCH(qint64, upTotal);
        QCOMPARE(history.latest().up, up);
        QCOMPARE(history.latest().down, down);
        QCOMPARE(int(history.rates().size()), kept);
        QCOMPARE(history.counts()->up, upTotal);
        // With no rates there is no front() or back() to look at.
        if (kept > 0)
            QVERIFY(history.rates().front().at >= history.rates().back().at - TrafficHistory::spanMs);

        // Clearing drops the totals as well as the rates, so the next reading would be a first one
        // again.
        history.clear();
        QVERIFY(!history.counts());
        QVERIFY(history.rates().empty());
    }

    void countsFromTheServiceAreBounded_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("taken");

        QTest::addRow("whole numbers") << QByteArray(R"({"up":1,"down":2,"since":1797519600000})") << true;
        // A since of 0 is valid and is not confused with a field that is absent, which the "no
        // since" row has refused.
        QTest::addRow("zeros before any tunnel") << QByteArray(R"({"up":0,"down":0,"since":0})") << true;
        // This is 2^53 - 1. JSON numbers are read as doubles, and from 2^53 on neighbouring whole
        // numbers can no longer be told apart.
        QTest::addRow("the largest exact count") << QByteArray(R"({"up":9007199254740991,"down":0,"since":1})") << true;
        QTest::addRow("beyond exact counts") << QByteArray(R"({"up":9007199254740992,"down":0,"since":1})") << false;
        QTest::addRow("negative") << QByteArray(R"({"up":-1,"down":0,"since":1})") << false;
        QTest::addRow("a fraction") << QByteArray(R"({"up":1.5,"down":0,"since":1})") << false;
        QTest::addRow("huge") << QByteArray(R"({"up":1e300,"down":0,"since":1})") << false;
        // Digits inside a text are not converted. One field that does not fit refuses the whole
        // answer.
        QTest::addRow("a text") << QByteArray(R"({"up":"1","down":0,"since":1})") << false;
        QTest::addRow("no since") << QByteArray(R"({"up":1,"down":0})") << false;
        QTest::addRow("negative since") << QByteArray(R"({"up":1,"down":0,"since":-5})") << false;
    }

    void countsFromTheServiceAreBounded()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, taken);
        const auto counts = TrafficCounts::fromMap(QJsonDocument::fromJson(answer).object());
        QCOMPARE(counts.has_value(), taken);
    }

    void sizesReadInTheUsersLanguage_data()
    {
        QTest::addColumn<double>("bytes");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");

        // Units change at 1024, so 1023 is still in bytes. The gap before the unit is a no-break
        // space, which keeps number and unit on one line.
        QTest::addRow("bytes") << 1023.0 << "en_US" << QString::fromUtf8("1023\u00a0B");
        QTest::addRow("kilobytes below ten") << 1536.0 << "en_US" << QString::fromUtf8("1.5\u00a0KB");
        QTest::addRow("French decimal comma") << 1536.0 << "fr_FR" << QString::fromUtf8("1,5\u00a0KB");
        // From ten upwards the decimals go, so 12.4 reads as 12, while 1.5 and 3.3 keep one digit
        // in the locale's own notation.
        QTest::addRow("megabytes from ten") << 12.4 * 1024 * 1024 << "en_US" << QString::fromUtf8("12\u00a0MB");
        QTest::addRow("gigabytes") << 3.3 * 1024 * 1024 * 1024 << "de_DE" << QString::fromUtf8("3,3\u00a0GB");
        // Below ten, yet without a decimal, as bytes are shown whole.
        QTest::addRow("nothing") << 0.0 << "en_US" << QString::fromUtf8("0\u00a0B");
    }

    void sizesReadInTheUsersLanguage()
    {
        QFETCH(double, bytes);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(TrafficScreenLogic::byteSize(bytes, QLocale(locale)), text);
    }
};

QTEST_GUILESS_MAIN(TestTraffic)
#include "tst_traffic.moc"
