/*
 * Tests the way from the ping tool's text to a server's rank and flag. PingOutput turns a single
 * line into an event or nothing, and PingOutputReader does the same for a stream of bytes that may
 * be cut anywhere. PingInfo counts events and derives an average and a score from them. The parser
 * tests compare events as short texts made by describe, so a table row can state a whole event in
 * one string.
 */
#include "PingEventText.h"

#include "servers/CountryFlag.h"
#include "servers/PingInfo.h"
#include "servers/PingOutput.h"
#include "servers/PingOutputReader.h"

#include <QFile>
#include <QTest>

namespace {

// Reads the file as raw bytes, without text mode, so line ends reach the reader as they were
// saved. A missing file ends the whole program through qFatal, because no result would mean
// anything without it.
QByteArray fixture(const QString &name)
{
    // The directory macro has to be a string literal, since it is joined to the rest of the path
    // at compile time.
    QFile file(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/fixtures/ping/%1.txt").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QList<PingEvent> readWhole(PingOutputStyle style, const QByteArray &output)
{
    PingOutputReader reader(style);
    return reader.read(output) + reader.finish();
}

// Sends and replies are recorded separately, so the difference is the loss: pingInfo(4, {5, 5, 6})
// stands for four requests with one unanswered. An empty list gives a server that never replied.
PingInfo pingInfo(int sent, const QList<int> &rtts)
{
    PingInfo info(Address{QStringLiteral("127.0.0.1"), 443, {}, QStringLiteral("GB"), false});
    for (int i = 0; i < sent; ++i)
        info.recordSent();
    for (int rtt : rtts)
        info.recordReply(rtt);
    return info;
}

} // namespace

class TestPing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Expected events read "reply" with the time, "error" with the text, "failed reply" with the
    // text, or "summary". An empty string means the line yields no event.
    void windowsLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("event");
        QTest::addRow("reply") << "Reply from 8.8.8.8: bytes=32 time=12ms TTL=55" << "reply 12";
        // The tool gives no exact time below a millisecond, so "time<1ms" counts as 0.
        QTest::addRow("reply under a millisecond") << "Reply from 127.0.0.1: bytes=32 time<1ms TTL=128" << "reply 0";
        QTest::addRow("reply with line end") << "Reply from 8.8.8.8: bytes=32 time=7ms TTL=55\r" << "reply 7";
        QTest::addRow("time-out") << "Request timed out." << "error Request timed out.";
        // The line has the form of a reply but carries a router's report instead of a time. It
        // becomes a failed reply with the text after the address, while the same words on a line
        // of their own give a plain error.
        QTest::addRow("unreachable from a router")
            << "Reply from 10.0.0.1: Destination host unreachable." << "failed reply Destination host unreachable.";
        QTest::addRow("ttl expired") << "Reply from 10.0.0.1: TTL expired in transit." << "failed reply TTL expired in transit.";
        QTest::addRow("unreachable alone") << "Destination host unreachable." << "error Destination host unreachable.";
        QTest::addRow("general failure") << "General failure." << "error General failure.";
        // The space at the end of the line is gone from the expected event.
        QTest::addRow("transmit failed") << "PING: transmit failed. General failure. " << "error PING: transmit failed. General failure.";
        QTest::addRow("unknown host")
            << "Ping request could not find host nowhere.invalid. Please check the name and try again."
            << "error Ping request could not find host nowhere.invalid. Please check the name and try again.";
        // Only this heading marks the summary. The packet counts below it give nothing, so one run
        // yields one summary.
        QTest::addRow("statistics") << "Ping statistics for 8.8.8.8:" << "summary";
        QTest::addRow("banner") << "Pinging 8.8.8.8 with 32 bytes of data:" << "";
        QTest::addRow("packet counts") << "    Packets: Sent = 4, Received = 4, Lost = 0 (0% loss)," << "";
        QTest::addRow("blank") << "" << "";
        // Without a readable number the line is not taken as an answer in 0 ms; it becomes a
        // failed reply that keeps the text after the address.
        QTest::addRow("reply with a mangled time") << "Reply from 8.8.8.8: bytes=32 time=ms TTL=55"
                                                   << "failed reply bytes=32 time=ms TTL=55";
    }

    void windowsLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, event);
        const auto parsed = PingOutput::parseWindowsLine(line);
        // No event is turned into an empty string, which lets one column cover both outcomes.
        QCOMPARE(parsed ? describe(*parsed) : QString(), event);
    }

    void linuxLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("event");
        // The number after icmp_seq, or -1 where the line has none.
        QTest::addColumn<int>("sequence");
        // The event keeps the fraction of a millisecond; it is dropped only when PingInfo records
        // the time.
        QTest::addRow("reply") << "64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.542 ms" << "reply 0.542" << 1;
        QTest::addRow("slow reply") << "64 bytes from 10.1.2.3: icmp_seq=12 ttl=52 time=123 ms" << "reply 123" << 12;
        // An echo marked as a duplicate gives no event, so one request cannot count as two
        // replies.
        QTest::addRow("duplicate") << "64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=0.1 ms (DUP!)" << "" << -1;
        // The sequence number is kept for an error too, so the reader can tell which request was
        // given up.
        QTest::addRow("no answer") << "no answer yet for icmp_seq=3" << "error no answer yet for icmp_seq=3" << 3;
        QTest::addRow("unreachable")
            << "From 10.0.0.1 icmp_seq=4 Destination Host Unreachable" << "failed reply Destination Host Unreachable" << 4;
        QTest::addRow("unknown host") << "ping: nowhere.invalid: Name or service not known"
                                      << "error ping: nowhere.invalid: Name or service not known" << -1;
        QTest::addRow("send failure") << "ping: sendmsg: Network is unreachable" << "error ping: sendmsg: Network is unreachable" << -1;
        QTest::addRow("statistics") << "--- 127.0.0.2 ping statistics ---" << "summary" << -1;
        QTest::addRow("banner") << "PING 127.0.0.2 (127.0.0.2) 56(84) bytes of data." << "" << -1;
        QTest::addRow("counts") << "3 packets transmitted, 3 received, 0% packet loss, time 2003ms" << "" << -1;
        QTest::addRow("rtt line") << "rtt min/avg/max/mdev = 0.034/0.288/0.542/0.254 ms" << "" << -1;
    }

    void linuxLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, event);
        QFETCH(int, sequence);
        const auto parsed = PingOutput::parseLinuxLine(line);
        QCOMPARE(parsed ? describe(*parsed) : QString(), event);
        // Checked only when there is an event, so the -1 in rows without one is never compared.
        if (parsed)
            QCOMPARE(parsed->sequence.value_or(-1), sequence);
    }

    void capturedRuns_data()
    {
        QTest::addColumn<PingOutputStyle>("style");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("events");
        QTest::addRow("windows replies") << PingOutputStyle::windows << "windows-replies"
                                         << QStringList{"reply 0", "reply 12", "error Request timed out.",
                                                        "failed reply Destination host unreachable.", "summary"};
        QTest::addRow("windows failures") << PingOutputStyle::windows << "windows-failures"
                                          << QStringList{"error General failure.", "error PING: transmit failed. General failure.",
                                                         "error Destination host unreachable.", "summary"};
        // The tool stops before sending anything, so the error is the only event and no summary
        // follows.
        QTest::addRow("windows unknown host")
            << PingOutputStyle::windows << "windows-unknown-host"
            << QStringList{"error Ping request could not find host nowhere.invalid. Please check the name and try again."};
        // The late echo of request 3, after the tool gave it up, is not counted a second time.
        QTest::addRow("linux replies") << PingOutputStyle::iputils << "linux-replies"
                                       << QStringList{"reply 0.542", "reply 12.9", "error no answer yet for icmp_seq=3",
                                                      "failed reply Destination Host Unreachable", "summary"};
        QTest::addRow("linux unknown host") << PingOutputStyle::iputils << "linux-unknown-host"
                                            << QStringList{"error ping: nowhere.invalid: Name or service not known"};
    }

    void capturedRuns()
    {
        QFETCH(PingOutputStyle, style);
        QFETCH(QString, name);
        QFETCH(QStringList, events);
        const QByteArray output = fixture(name);
        // First the run in one go; the pieces below must then give exactly the same events.
        QCOMPARE(describeAll(readWhole(style, output)), events);

        // Output arrives in pieces of any size, lines split anywhere.
        PingOutputReader reader(style);
        QList<PingEvent> pieced;
        // The last piece may be shorter: 12 bytes are read as 5, 5 and 2. Without the std::min,
        // sliced would reach past the end of the array.
        for (qsizetype at = 0; at < output.size(); at += 5)
            pieced += reader.read(QByteArrayView(output).sliced(at, std::min<qsizetype>(5, output.size() - at)));
        pieced += reader.finish();
        QCOMPARE(describeAll(pieced), events);
    }

    void readerBoundsItsInput()
    {
        const QByteArray reply = "64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=1 ms\n";
        // One byte over the limit and without a line end, so whatever follows it belongs to the
        // same line. In endless + reply + reply the first reply is therefore dropped with it, and
        // only the second gives an event.
        const QByteArray endless = QByteArray(PingOutputReader::maxLineLength + 1, 'x');

        // A line over the limit is dropped whole (up to its line end), however it arrives, and
        // the next line counts.
        QCOMPARE(describeAll(readWhole(PingOutputStyle::iputils, endless + reply + reply)), QStringList{"reply 1"});
        PingOutputReader reader(PingOutputStyle::iputils);
        // The length has to add up across calls. This piece has no line end and the next one
        // completes the overlong line, so neither gives an event; the reply after them shows that
        // the reader has recovered.
        QVERIFY(reader.read(endless.left(300)).isEmpty());
        QVERIFY(reader.read(endless.mid(300) + "64 bytes from 127.0.0.2: icmp_seq=1 ttl=64 time=1 ms\n").isEmpty());
        QCOMPARE(describeAll(reader.read(reply)), QStringList{"reply 1"});

        // Output beyond the run's limit is ignored.
        const QByteArray flood = reply.repeated(PingOutputReader::maxOutput / reply.size() + 100);
        const auto events = readWhole(PingOutputStyle::iputils, flood);
        // The division rounds down because a reply cut off at the limit gives no event. A reply is
        // 53 bytes, so a limit of 1000 would hold 18 of them and 46 bytes of a nineteenth. All
        // carry icmp_seq=1 and still count: a repeated number alone does not make the reader drop
        // an echo.
        QCOMPARE(events.size(), PingOutputReader::maxOutput / reply.size());
    }

    // The average is cut to a whole number: 40 and 41 give 40, not 41. With no loss the score is
    // the average itself. Loss adds to it: 125 for one in four (5 + 125 = 130), 1333 for one in
    // three (40 + 1333 = 1373) and 1500 for one in two (30 + 1500 = 1530).
    void pingInfoWorkedValues_data()
    {
        QTest::addColumn<int>("sent");
        QTest::addColumn<QList<int>>("rtts");
        QTest::addColumn<int>("averageRtt");
        QTest::addColumn<int>("score");
        QTest::addRow("3 of 3") << 3 << QList<int>{10, 11, 13} << 11 << 11;
        QTest::addRow("2 of 3") << 3 << QList<int>{40, 41} << 40 << 1373;
        QTest::addRow("3 of 4") << 4 << QList<int>{5, 5, 6} << 5 << 130;
        QTest::addRow("1 of 2") << 2 << QList<int>{30} << 30 << 1530;
        // With no reply there is nothing to average, so -1 marks the missing value and the score
        // is a fixed 999999. A server that was never pinged gets the same, although it lost
        // nothing.
        QTest::addRow("0 of 3") << 3 << QList<int>{} << -1 << 999999;
        QTest::addRow("nothing sent") << 0 << QList<int>{} << -1 << 999999;
    }

    void pingInfoWorkedValues()
    {
        QFETCH(int, sent);
        QFETCH(QList<int>, rtts);
        QFETCH(int, averageRtt);
        QFETCH(int, score);
        const PingInfo info = pingInfo(sent, rtts);
        QCOMPARE(info.averageRtt(), averageRtt);
        QCOMPARE(info.score(), score);
    }

    void pingInfoOrderAndText()
    {
        const PingInfo allAnswered = pingInfo(3, {10, 11, 13});
        const PingInfo oneLost = pingInfo(4, {5, 5, 6});
        // The complete run comes first although its average is higher, 11 against 5, because the
        // lost packet lifts the other score to 130.
        QVERIFY(PingInfo::ranksBefore(allAnswered, oneLost));
        QVERIFY(!PingInfo::ranksBefore(oneLost, allAnswered));
        // Two silent servers rank equal: neither comes first.
        QVERIFY(!PingInfo::ranksBefore(pingInfo(3, {}), pingInfo(0, {})));
        // Checked both ways round, since a comparison fit for sorting must be false in both
        // directions for equals.
        QVERIFY(!PingInfo::ranksBefore(pingInfo(0, {}), pingInfo(3, {})));
        QCOMPARE(oneLost.toString(),
                 QStringLiteral("PingInfo{serverAddress: Address{ip: 127.0.0.1, port: 443, countryCode: GB, vip: false}, "
                                "sendNum: 4, receiveNum: 3, rttList: [5, 5, 6]}"));
        // Only the end is compared, as the address is covered above; an empty list prints as a
        // bare pair of brackets.
        QVERIFY(pingInfo(0, {}).toString().endsWith(QStringLiteral(", sendNum: 0, receiveNum: 0, rttList: []}")));
    }

    void pingInfoRecordsEvents()
    {
        PingInfo info = pingInfo(0, {});
        // The time is cut, not rounded, so 12.9 is stored as 12.
        info.record(PingEvent::echo(12.9));
        info.record(PingEvent::failure(QStringLiteral("Request timed out.")));
        // An unreachable report comes with a reply record: sent, but no time.
        info.record(PingEvent::failedReply(QStringLiteral("Destination host unreachable.")));
        // This event has both a time and an error text. The error wins: the request counts as
        // sent, but the 40 ms go neither into the replies nor into the list.
        info.record(PingEvent{PingEvent::Reply{40.0}, QStringLiteral("odd"), {}});
        info.record(PingEvent::summary());
        // The echo, the failure, the failed reply and the odd event each count as one request
        // sent; the summary counts as none.
        QCOMPARE(info.sendNum, 4);
        QCOMPARE(info.receiveNum, 1);
        QCOMPARE(info.rttList, QList<int>{12});
    }

    // A flag is a pair of regional indicator symbols, one for each letter, starting at U+1F1E6 for
    // A. GB thus becomes U+1F1EC and U+1F1E7. Case does not matter, and letters after the second
    // are ignored.
    void countryFlags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("flag");
        QTest::addRow("GB") << "GB" << "🇬🇧";
        QTest::addRow("gb") << "gb" << "🇬🇧";
        QTest::addRow("longer code") << "USA" << "🇺🇸";
        // A flag needs two letters, so a shorter code or one made of digits gives an empty string,
        // not half a flag.
        QTest::addRow("one letter") << "G" << "";
        QTest::addRow("empty") << "" << "";
        QTest::addRow("digits") << "12" << "";
    }

    void countryFlags()
    {
        QFETCH(QString, code);
        QFETCH(QString, flag);
        QCOMPARE(countryFlag(code), flag);
    }
};

QTEST_GUILESS_MAIN(TestPing)
#include "tst_ping.moc"
