/*
 * Puts a table of addresses and ports to relay::TargetPolicy and checks each twice, once with
 * private targets refused and once with them allowed. Some rows sit on the edges of an address
 * range, and others wrap an IPv4 address in IPv6, where the address inside decides. The relay's
 * own endpoints are passed in as a list and stay refused in both modes. The addresses are literals
 * and no connection is made, so the answer depends only on the flag, the list and the target.
 */
#include "TargetPolicy.h"

#include <QTest>

/** Which targets a relay's streams may reach. */
class TestTargetPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressesAreCheckedAgainstTheDenyList_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("allowedByDefault");
        QTest::addColumn<bool>("allowedWithPrivateTargets");
        QTest::addRow("public IPv4") << "93.184.216.34" << 80 << true << true;
        QTest::addRow("public IPv6") << "2606:4700::1111" << 443 << true << true;
        QTest::addRow("public IPv4, mapped") << "::ffff:93.184.216.34" << 80 << true << true;
        QTest::addRow("loopback") << "127.0.0.1" << 80 << false << true;
        QTest::addRow("loopback, far end of 127/8") << "127.255.0.9" << 80 << false << true;
        QTest::addRow("this network") << "0.0.0.0" << 80 << false << true;
        QTest::addRow("10/8") << "10.20.30.40" << 80 << false << true;
        QTest::addRow("100.64/10, first") << "100.64.0.0" << 80 << false << true;
        QTest::addRow("100.64/10, last") << "100.127.255.255" << 80 << false << true;
        QTest::addRow("just past 100.64/10") << "100.128.0.0" << 80 << true << true;
        QTest::addRow("link-local (cloud metadata)") << "169.254.169.254" << 80 << false << true;
        QTest::addRow("172.16/12, last") << "172.31.255.255" << 80 << false << true;
        // A /12 leaves four bits of the second number free, so the range ends with 172.31.
        QTest::addRow("just past 172.16/12") << "172.32.0.0" << 80 << true << true;
        QTest::addRow("192.168/16") << "192.168.1.1" << 80 << false << true;
        QTest::addRow("multicast") << "224.0.0.1" << 80 << false << true;
        QTest::addRow("broadcast") << "255.255.255.255" << 80 << false << true;
        QTest::addRow("last unicast before multicast") << "223.255.255.255" << 80 << true << true;
        QTest::addRow("IPv6 loopback") << "::1" << 80 << false << true;
        QTest::addRow("IPv6 unspecified") << "::" << 80 << false << true;
        QTest::addRow("unique local") << "fd12:3456::1" << 80 << false << true;
        QTest::addRow("IPv6 link-local") << "fe80::1" << 80 << false << true;
        QTest::addRow("IPv6 multicast") << "ff02::1" << 80 << false << true;
        QTest::addRow("IPv4-mapped loopback") << "::ffff:127.0.0.1" << 80 << false << true;
        QTest::addRow("IPv4-mapped private") << "::ffff:192.168.0.1" << 80 << false << true;
        QTest::addRow("IPv4-compatible loopback") << "::127.0.0.1" << 80 << false << true;
        QTest::addRow("IPv4-compatible private") << "::10.0.0.1" << 80 << false << true;
        // Refused even when private targets are allowed, since this address and port are on the
        // relay's own list.
        QTest::addRow("the relay's own listening port") << "127.0.0.1" << 18601 << false << false;
        // The mapped form has to be reduced to IPv4 before it is compared with that list, or it
        // would not match.
        QTest::addRow("the relay's own port, mapped") << "::ffff:127.0.0.1" << 18601 << false << false;
        QTest::addRow("the relay's public address and port") << "198.51.100.7" << 443 << false << false;
        // The address is in no private range. It is refused by default because it is the relay's
        // own, whatever the port, while with private targets allowed only the listed port stays
        // closed.
        QTest::addRow("the relay's public address, other port") << "198.51.100.7" << 444 << false << true;
        QTest::addRow("IPv4-translated private") << "::ffff:0:10.0.0.1" << 80 << false << true;
        QTest::addRow("IPv4-translated public") << "::ffff:0:93.184.216.34" << 80 << true << true;
        QTest::addRow("NAT64 loopback") << "64:ff9b::127.0.0.1" << 80 << false << true;
        QTest::addRow("NAT64 link-local") << "64:ff9b::169.254.169.254" << 80 << false << true;
        QTest::addRow("NAT64 public") << "64:ff9b::93.184.216.34" << 80 << true << true;
        QTest::addRow("local-use NAT64") << "64:ff9b:1::5db8:d822" << 80 << false << true;
        // 6to4 keeps the IPv4 address right after 2002: and c0a8:0101 is 192.168.1.1.
        QTest::addRow("6to4 of a private address") << "2002:c0a8:0101::1" << 80 << false << true;
        QTest::addRow("6to4 of loopback") << "2002:7f00:0001::1" << 80 << false << true;
        QTest::addRow("6to4 of a public address") << "2002:5db8:d822::1" << 80 << true << true;
        QTest::addRow("IPv6 site-local") << "fec0::1" << 80 << false << true;
    }

    void addressesAreCheckedAgainstTheDenyList()
    {
        QFETCH(QString, address);
        QFETCH(int, port);
        QFETCH(bool, allowedByDefault);
        QFETCH(bool, allowedWithPrivateTargets);
        // One loopback and one public endpoint, so the rows can tell a refusal of the relay's own
        // endpoint from one of a private range.
        const std::vector<asio::ip::tcp::endpoint> own{{asio::ip::make_address("127.0.0.1"), 18601}, {asio::ip::make_address("198.51.100.7"), 443}};
        const asio::ip::tcp::endpoint target(asio::ip::make_address(address.toStdString()), std::uint16_t(port));
        // The first argument is the switch for private targets. Both policies get the same list,
        // so a difference between the two results comes from the switch alone.
        QCOMPARE(relay::TargetPolicy(false, own).allows(target), allowedByDefault);
        QCOMPARE(relay::TargetPolicy(true, own).allows(target), allowedWithPrivateTargets);
    }
};

QTEST_GUILESS_MAIN(TestTargetPolicy)
#include "tst_targetpolicy.moc"
