/*
 * Pins down the text form of a tunnel configuration, from signing through writing to strict
 * reading, and the rule for acceptable host names. Signing reads the time from a replaceable
 * clock, so signedAt fixes the moment and the digests become repeatable. One valid text serves
 * both directions: the writer must produce it exactly and the reader must return it unchanged. The
 * refusal rows are that same text with one thing spoiled, each paired with a fragment of the
 * expected error.
 */
#include "Delays.h"
#include "HostName.h"
#include "TunnelConfig.h"

#include <QTest>

namespace {

// The digests in validText were computed with these two keys, so changing a character here means
// computing them again.
const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};
// The accepted shape is TRKW followed by 32 lower-case hex digits; the refusal rows below break
// the case and the length in turn.
const QString device = QStringLiteral("TRKW0123456789abcdef0123456789abcdef");

// Digests computed independently (Python hashlib) for 203.0.113.7:8443, `device`, the sandbox
// keys and time 1700000000.
const QString validText = QStringLiteral("socks_port: \"10801\"\n"
                                         "http_port: \"10808\"\n"
                                         "remote_ip: \"203.0.113.7\"\n"
                                         "remote_port: \"8443\"\n"
                                         "device_id: \"TRKW0123456789abcdef0123456789abcdef\"\n"
                                         "code: \"fb710c75ca2b0f1c770def677383c02f\"\n"
                                         "time: 1700000000\n"
                                         "sign: \"c5fd95260e3d7e41e23a0fbb312082bb\"\n"
                                         "smart_proxy: false\n");

// The clock source is shared by the whole process, so it has to be set before signedFor reads it
// and cleared afterwards. Otherwise later tests would go on running at this fixed moment.
TunnelConfig signedAt(qint64 ms, const QString &ip, int port, const QString &deviceId)
{
    Clock::setSource([ms] { return ms; });
    TunnelConfig config = TunnelConfig::signedFor(ip, port, deviceId, sandboxKeys);
    Clock::setSource({});
    return config;
}

// Replaces each occurrence of from, so the pattern must be specific enough to hit only the
// intended field. If it is not found, the text comes back unchanged and still valid, and the
// refusal row using it fails.
QString replaced(const QString &text, const char *from, const char *to)
{
    QString copy = text;
    return copy.replace(QLatin1String(from), QLatin1String(to));
}

} // namespace

class TestTunnelConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writesTheNineLinesWithTheSignedValues()
    {
        // The 999 milliseconds show that the time is cut to whole seconds and not rounded:
        // 1700000000999 must give 1700000000, not 1700000001.
        const TunnelConfig config = signedAt(1700000000999, QStringLiteral("203.0.113.7"), 8443, device);
        QCOMPARE(config.toText(), validText);
        QCOMPARE(config.toText().count(u'\n'), 9);
    }

    void codeBindsServerAndDeviceAndSignBindsCodeAndTime()
    {
        const QString ip = QStringLiteral("203.0.113.7");
        const TunnelConfig first = signedAt(1700000000000, ip, 8443, device);
        // One second later is the smallest step that changes the written time. The code must stay
        // the same, so the new sign can only come from the time.
        const TunnelConfig later = signedAt(1700000001000, ip, 8443, device);
        QCOMPARE(later.code, first.code);
        QCOMPARE(later.time, first.time + 1);
        QVERIFY(later.sign != first.sign);

        const QString otherDevice = QStringLiteral("TRKWffffffffffffffffffffffffffffffff");
        // Each variant changes one input, address, port or device, at an unchanged time. A port
        // left out of the code, for example, would make the second variant equal to first.
        for (const TunnelConfig &other : {signedAt(1700000000000, QStringLiteral("203.0.113.8"), 8443, device),
                                          signedAt(1700000000000, ip, 8444, device),
                                          signedAt(1700000000000, ip, 8443, otherDevice)}) {
            QVERIFY(other.code != first.code);
            QVERIFY(other.sign != first.sign);
        }
    }

    void writesPortsAndAddressesAsGiven()
    {
        // An IPv6 address is written without brackets, and 5000 ms becomes time 5.
        const TunnelConfig config = signedAt(5000, QStringLiteral("2001:db8::1"), 7, device);
        QVERIFY(config.toText().contains("remote_ip: \"2001:db8::1\"\nremote_port: \"7\"\n"));
        QVERIFY(config.toText().contains("time: 5\n"));
    }

    void readsWhatItWrites()
    {
        const auto read = TunnelConfig::fromText(validText);
        // The value may be read only after ok(), so this check has to come before the accesses
        // below.
        QVERIFY2(read.ok(), qPrintable(read.error()));
        QCOMPARE(read->toText(), validText);
        QCOMPARE(read->time, 1700000000);
        QCOMPARE(read->remoteIp, QStringLiteral("203.0.113.7"));
    }

    void refusesAnythingElse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("reason");
        QTest::addRow("empty") << QString() << "line feed";
        QTest::addRow("no final line feed") << validText.chopped(1) << "line feed";
        // There are still nine lines, but each now ends in a carriage return, so the first value
        // is no longer just a quoted text.
        QTest::addRow("carriage returns") << replaced(validText, "\n", "\r\n") << "quoted";
        QTest::addRow("extra line") << validText + "extra: \"1\"\n" << "expected 9 lines, found 10";
        // An empty line counts as a line, so this text has ten.
        QTest::addRow("blank line") << replaced(validText, "false\n", "false\n\n") << "expected 9 lines";
        QTest::addRow("fields swapped") << replaced(replaced(validText, "socks_port", "X"), "http_port", "socks_port") << "line 1";
        QTest::addRow("two spaces") << replaced(validText, "code: ", "code:  ") << "\"code\" must be one quoted";
        QTest::addRow("unquoted text") << replaced(validText, "\"8443\"", "8443") << "\"remote_port\" must be one quoted";
        QTest::addRow("quote inside") << replaced(validText, "203.0.113.7", "203\"0") << "\"remote_ip\" must be one quoted";
        QTest::addRow("port zero") << replaced(validText, "\"10801\"", "\"0\"") << "\"socks_port\" must be a port";
        // Only the plain decimal form is accepted, so each port has a single spelling; the signed
        // row checks the same for a plus.
        QTest::addRow("port padded") << replaced(validText, "\"8443\"", "\"08443\"") << "\"remote_port\" must be a port";
        QTest::addRow("port too large") << replaced(validText, "\"10808\"", "\"65536\"") << "\"http_port\" must be a port";
        QTest::addRow("port signed") << replaced(validText, "\"8443\"", "\"+8443\"") << "\"remote_port\" must be a port";
        // Both ports are valid by themselves; it is the pair 10801 and 10801 that is refused.
        QTest::addRow("same local ports") << replaced(validText, "\"10808\"", "\"10801\"") << "must differ";
        QTest::addRow("host with space") << replaced(validText, "203.0.113.7", "evil host") << "\"remote_ip\" must be";
        QTest::addRow("host with option") << replaced(validText, "203.0.113.7", "-oProxy") << "\"remote_ip\" must be";
        QTest::addRow("host empty") << replaced(validText, "203.0.113.7", "") << "\"remote_ip\" must be";
        QTest::addRow("device id upper case") << replaced(validText, "0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789ABCDEF") << "\"device_id\"";
        // Dropping 0123 leaves 28 of the 32 hex digits.
        QTest::addRow("device id short") << replaced(validText, "TRKW0123", "TRKW") << "\"device_id\"";
        QTest::addRow("code upper case") << replaced(validText, "fb710c75", "FB710C75") << "\"code\" must be 32";
        // Six digits go, leaving 26 of 32.
        QTest::addRow("sign short") << replaced(validText, "c5fd9526", "c5") << "\"sign\" must be 32";
        QTest::addRow("time quoted") << replaced(validText, "1700000000", "\"1700000000\"") << "\"time\"";
        QTest::addRow("time negative") << replaced(validText, "1700000000", "-1") << "\"time\"";
        QTest::addRow("time fraction") << replaced(validText, "1700000000", "1700000000.5") << "\"time\"";
        QTest::addRow("smart proxy other") << replaced(validText, "false", "no") << "\"smart_proxy\"";
        // This text also lacks its final line feed, yet the reason must be the length, so the
        // length has to be reported ahead of the line checks.
        QTest::addRow("too long") << validText + QString(2000, u'x') << "too long";
    }

    // Checking the reason as well as the failure keeps a row from passing because some other rule
    // refused its text.
    void refusesAnythingElse()
    {
        QFETCH(QString, text);
        QFETCH(QString, reason);
        const auto read = TunnelConfig::fromText(text);
        QVERIFY(!read.ok());
        QVERIFY2(read.error().startsWith("Invalid tunnel configuration: "), qPrintable(read.error()));
        QVERIFY2(read.error().contains(reason), qPrintable(read.error()));
    }

    void safeHosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("safe");
        QTest::addRow("ipv4") << "203.0.113.7" << true;
        QTest::addRow("ipv6") << "2001:db8::1" << true;
        QTest::addRow("ipv6 mapped ipv4") << "::ffff:127.0.0.1" << true;
        QTest::addRow("name") << "relay-1.example.com" << true;
        // This row and the next mark the limit: 253 characters pass and 254 do not.
        QTest::addRow("longest name") << QString(253, u'a') << true;
        QTest::addRow("too long") << QString(254, u'a') << false;
        QTest::addRow("empty") << "" << false;
        QTest::addRow("leading hyphen") << "-c" << false;
        QTest::addRow("space") << "a b" << false;
        QTest::addRow("semicolon") << "a;reboot" << false;
        QTest::addRow("underscore") << "a_b" << false;
        QTest::addRow("ipv6 with scope") << "fe80::1%eth0" << false;
        // Brackets belong to the URL form of an address, so here the bare address is the only one
        // accepted.
        QTest::addRow("bracketed ipv6") << "[::1]" << false;
        // A colon is allowed only as part of a real IPv6 address, not as one more permitted
        // character.
        QTest::addRow("colons but no address") << "a:b" << false;
        QTest::addRow("non-ASCII letter") << QString::fromUtf8("caf\u00e9.com") << false;
    }

    void safeHosts()
    {
        QFETCH(QString, host);
        QFETCH(bool, safe);
        QCOMPARE(isSafeHost(host), safe);
    }
};

QTEST_GUILESS_MAIN(TestTunnelConfig)
#include "tst_tunnelconfig.moc"
