#include "PeerWarnings.h"

#include <QTest>

namespace {

asio::ip::address peerNumber(std::uint32_t n)
{
    return asio::ip::address_v4(0xc0000200u + n); // 192.0.2.0/24 and on
}

} // namespace

/** How often a relay warns about one peer. */
class TestPeerWarnings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void aPeerIsWarnedAboutOnceASecond_data()
    {
        // Warnings about peers 0 and 1 at the given milliseconds; what `pass` answers to each
        // (-1: held back, else the number held back before it).
        QTest::addColumn<QList<int>>("peers");
        QTest::addColumn<QList<int>>("atMs");
        QTest::addColumn<QList<int>>("answers");
        QTest::addRow("the first goes out") << QList<int>{0} << QList<int>{0} << QList<int>{0};
        QTest::addRow("more within the second are held back") << QList<int>{0, 0, 0} << QList<int>{0, 10, 999} << QList<int>{0, -1, -1};
        QTest::addRow("the next after a second counts them") << QList<int>{0, 0, 0, 0, 0} << QList<int>{0, 10, 20, 1000, 1500}
                                                             << QList<int>{0, -1, -1, 2, -1};
        QTest::addRow("a quiet peer starts afresh") << QList<int>{0, 0} << QList<int>{0, 60000} << QList<int>{0, 0};
        QTest::addRow("peers are apart") << QList<int>{0, 1, 0, 1} << QList<int>{0, 1, 2, 3} << QList<int>{0, 0, -1, -1};
    }

    void aPeerIsWarnedAboutOnceASecond()
    {
        QFETCH(QList<int>, peers);
        QFETCH(QList<int>, atMs);
        QFETCH(QList<int>, answers);
        relay::PeerWarnings warnings;
        const auto start = relay::PeerWarnings::Clock::now();
        for (qsizetype i = 0; i < peers.size(); ++i) {
            const auto answer = warnings.pass(peerNumber(std::uint32_t(peers[i])), start + std::chrono::milliseconds(atMs[i]));
            QCOMPARE(answer ? int(*answer) : -1, answers[i]);
        }
    }

    void aFloodOfAddressesIsHeldBackAndForgotten()
    {
        relay::PeerWarnings warnings;
        const auto start = relay::PeerWarnings::Clock::now();
        constexpr std::uint32_t many = 100000;
        std::uint32_t n = 0;
        while (n < many && warnings.pass(peerNumber(n), start))
            ++n;
        QVERIFY2(n < many, "the table of peers has no bound");
        QVERIFY(n >= 1000); // thousands of peers are told apart
        QVERIFY(!warnings.pass(peerNumber(n + 1), start)); // and no more within the second
        QVERIFY(warnings.pass(peerNumber(n + 1), start + std::chrono::seconds(1))); // the quiet ones make room
    }
};

QTEST_GUILESS_MAIN(TestPeerWarnings)
#include "tst_peerwarnings.moc"
