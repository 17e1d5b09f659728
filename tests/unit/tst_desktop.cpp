/*
 * Tests the desktop side of the client: the Exec line of an autostart entry, the recognition of
 * default-route changes in raw netlink bytes, and the notice that a subscription is about to end.
 * The first two are pure functions fed from tables, so they start no client. The third lets the
 * client's registered controllers talk to a scripted HTTP peer and records what reaches the
 * notifier. Each function ending in `_data` fills the table that Qt Test hands, row by row, to the
 * function of the same name.
 */
#include "support/Await.h"
#include "support/ClientFixture.h"
#include "support/ScriptedHttpPeer.h"
#include "account/SubscriptionController.h"
#include "Delays.h"
#include "DesktopExec.h"
#include "Registry.h"
#include "desktop/ConnectionNotices.h"
#include "desktop/LinuxWakeEvents.h"
#include "desktop/Notifier.h"
#include "desktop/XdgAutostart.h"
#include "i18n/Translations.h"
#include "connection/ConnectSwitch.h"
#include "connection/ConnectionKeeper.h"

#include <QTest>

#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace {

/** One route message as the kernel sends it: a netlink header, then the route. */
QByteArray routeMessage(quint16 type, quint8 prefixLength, quint8 table = RT_TABLE_MAIN, quint8 family = AF_INET)
{
    // The padded size lets messages be joined into a batch by plain concatenation, with the next
    // header on a netlink boundary. For a bare rtmsg both sizes are 28 bytes, 16 of header and 12
    // of route. The zero fill leaves the fields not set below at 0.
    QByteArray message(NLMSG_SPACE(sizeof(rtmsg)), '\0');
    auto *header = reinterpret_cast<nlmsghdr *>(message.data());
    header->nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg));
    header->nlmsg_type = type;
    auto *route = static_cast<rtmsg *>(NLMSG_DATA(header));
    route->rtm_family = family;
    // A prefix length of 0 matches every address, which is what makes a route a default route.
    route->rtm_dst_len = prefixLength;
    route->rtm_table = table;
    return message;
}

struct RecordingNotifier final : Notifier
{
    void notify(const QString &title, const QString &body) override { shown.append({title, body}); }
    QList<std::pair<QString, QString>> shown;
};

// The expiry is fixed at the moment of the call, so the time left shrinks while a test runs. A
// negative leftMs gives a subscription that has already ended.
QByteArray subInfoEndingIn(qint64 leftMs)
{
    return QStringLiteral("{\"code\":0,\"data\":{\"id\":\"r1\",\"uid\":\"u\",\"startTime\":0,\"expiryTime\":%1,"
                          "\"subscriptionStatus\":true}}")
        .arg(Clock::nowMs() + leftMs)
        .toUtf8();
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theAutostartEntryQuotesTheProgramPath_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::addRow("plain") << "/usr/bin/tarnwick-vpn" << R"("/usr/bin/tarnwick-vpn")";
        QTest::addRow("spaces") << "/opt/Tarnwick VPN/tarnwick-vpn" << R"("/opt/Tarnwick VPN/tarnwick-vpn")";
        // Two escapings lie on top of each other: a backslash before the special character, then
        // each backslash doubled for the entry file. So $ gains two backslashes, and a single
        // backslash in the next row becomes four.
        QTest::addRow("shell characters") << R"(/home/a$b/"q"/`x`/t)" << R"("/home/a\\$b/\\"q\\"/\\`x\\`/t")";
        QTest::addRow("backslash") << R"(/home/a\b/t)" << R"("/home/a\\\\b/t")";
        QTest::addRow("line break") << "/home/a\nb/t" << R"("/home/a\nb/t")";
        // A percent sign starts a field code in an Exec line. The empty expectation marks the row
        // as a refusal.
        QTest::addRow("field code sign: refused") << "/home/100%/t" << QString();
    }
    void theAutostartEntryQuotesTheProgramPath()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        const auto text = XdgAutostart::entryText(program);
        if (exec.isEmpty()) {
            QCOMPARE(text.error(), "A desktop entry cannot start a program whose path contains \"%\": " + program);
            return;
        }
        QCOMPARE(desktopExecArgument(program).value(), exec);
        // The line breaks on both sides demand that Exec is one whole line, with nothing before or
        // after it.
        QVERIFY(text.value().contains(("\nExec=" + exec + "\n").toUtf8()));
    }

    void onlyADefaultRouteOfTheMainTableIsANetworkChange_data()
    {
        QTest::addColumn<QByteArray>("batch");
        QTest::addColumn<bool>("changed");
        QTest::addRow("a new default route") << routeMessage(RTM_NEWROUTE, 0) << true;
        QTest::addRow("an IPv6 default route removed") << routeMessage(RTM_DELROUTE, 0, RT_TABLE_MAIN, AF_INET6) << true;
        QTest::addRow("a route to one network") << routeMessage(RTM_NEWROUTE, 8) << false;
        QTest::addRow("a default route of the local table") << routeMessage(RTM_NEWROUTE, 0, RT_TABLE_LOCAL) << false;
        QTest::addRow("a link, not a route") << routeMessage(RTM_NEWLINK, 0) << false;
        QTest::addRow("the default route second in a batch") << routeMessage(RTM_NEWROUTE, 24) + routeMessage(RTM_DELROUTE, 0) << true;
        // Keeps the 16-byte header and 2 bytes of the route, while the header still claims 28.
        QTest::addRow("cut short") << routeMessage(RTM_NEWROUTE, 0).left(int(sizeof(nlmsghdr)) + 2) << false;
        QByteArray overlong = routeMessage(RTM_NEWROUTE, 0);
        // The header claims 4096 bytes where the batch holds 28, so stepping by the claimed length
        // would read past the buffer.
        reinterpret_cast<nlmsghdr *>(overlong.data())->nlmsg_len = 4096;
        QTest::addRow("a length beyond the batch") << overlong << false;
        QByteArray headerOnly = routeMessage(RTM_NEWROUTE, 0);
        // The claimed length covers the header alone. The route bytes still follow in the buffer,
        // so the answer has to come from the length and not from them.
        reinterpret_cast<nlmsghdr *>(headerOnly.data())->nlmsg_len = NLMSG_LENGTH(0);
        QTest::addRow("a route message without its route") << headerOnly << false;
    }
    void onlyADefaultRouteOfTheMainTableIsANetworkChange()
    {
        QFETCH(QByteArray, batch);
        QFETCH(bool, changed);
        QCOMPARE(LinuxWakeEvents::changesDefaultRoute(batch.constData(), batch.size()), changed);
    }

    void theEndOfTheSubscriptionIsToldOncePerRun_data()
    {
        QTest::addColumn<qint64>("leftMs");
        QTest::addColumn<int>("told");
        QTest::addRow("two days left: nothing") << qint64(2 * 86'400'000) << 0;
        QTest::addRow("two hours left: told") << qint64(2 * 3'600'000) << 1;
        QTest::addRow("ended already: nothing") << qint64(-1000) << 0;
    }
    void theEndOfTheSubscriptionIsToldOncePerRun()
    {
        QFETCH(qint64, leftMs);
        QFETCH(int, told);
        ScriptedHttpPeer service;
        // One answer for each of the two refreshes below. Both report the same end, so a notice
        // raised per refresh would be counted twice.
        service.enqueue(CannedAnswer::json(subInfoEndingIn(leftMs)));
        service.enqueue(CannedAnswer::json(subInfoEndingIn(leftMs)));
        ClientFixture client(QStringLiteral("de_DE"), service.baseAddress());
        Registry &registry = Registry::instance();
        RecordingNotifier notifier;
        auto &subscription = registry.get<SubscriptionController>();
        ConnectionNotices notices(registry.get<ConnectSwitch>(), registry.get<ConnectionKeeper>(), subscription, registry.get<Translations>(), notifier);
        QTRY_VERIFY(subscription.subscription()); // the start-up refresh
        QVERIFY(await(subscription.refreshSubscription()).ok()); // a connect's refresh
        QCOMPARE(notifier.shown.size(), told);
        if (told) {
            QCOMPARE(notifier.shown.first().first, QStringLiteral("Ihr Abonnement endet bald"));
            // The seconds are left open because time has passed since the answer was made: two
            // hours less a moment reads 01:59 and some seconds.
            QVERIFY(notifier.shown.first().second.startsWith(QStringLiteral("Weniger als 24 Stunden übrig: 01:59:")));
        }
    }
};

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
