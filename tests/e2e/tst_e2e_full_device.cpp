#include "FarSide.h"
#include "TunnelFixture.h"
#include "support/OwnNetworkNamespace.h"
#include "netd/SystemStandIns.h"

#include "ChannelMessage.h"
#include "TunnelConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTest>

namespace {

const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
const QByteArray pageBody = "<html><body>far side page</body></html>\n";
/** A resolver address that nothing answers on: only the capture of every port-53 packet answers it. */
constexpr char anyResolver[] = "192.0.2.53";

/** @brief The client's side of the channel, spoken plainly: requests, their replies, status events. */
class ChannelTalker
{
public:
    bool connectTo(const QString &path)
    {
        m_socket = std::make_unique<QLocalSocket>();
        m_socket->connectToServer(path);
        return m_socket->waitForConnected(5000);
    }

    /** Sends a request and waits for its reply (at most `timeoutMs`). */
    std::optional<ChannelMessage::Reply> call(const QString &method, const QJsonObject &arguments = {}, int timeoutMs = 10000)
    {
        const qint64 id = ++m_lastId;
        m_socket->write(ChannelMessage::encode(ChannelMessage::Request{id, method, arguments}));
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            for (qsizetype i = 0; i < m_replies.size(); ++i) {
                if (m_replies[i].id == id)
                    return m_replies.takeAt(i);
            }
            pump(50);
        }
        return std::nullopt;
    }

    /** Waits for a status event whose data matches `wanted`, among those that came since the last wait. */
    std::optional<QJsonObject> waitForStatus(const std::function<bool(const QJsonObject &)> &wanted, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (!m_events.isEmpty()) {
                const QJsonObject data = m_events.takeFirst();
                if (wanted(data))
                    return data;
            }
            pump(50);
        }
        return std::nullopt;
    }

private:
    /** Turns the event loop (the stand-ins on the private system bus answer from it) and reads what came. */
    void pump(int ms)
    {
        QTest::qWait(ms);
        m_reader.append(m_socket->readAll());
        while (const auto line = m_reader.next()) {
            const auto message = ChannelMessage::decode(*line);
            if (!message.ok())
                continue;
            if (const auto *reply = std::get_if<ChannelMessage::Reply>(&message.value()))
                m_replies.append(*reply);
            else if (const auto *event = std::get_if<ChannelMessage::Event>(&message.value()))
                m_events.append(event->data);
        }
    }

    std::unique_ptr<QLocalSocket> m_socket;
    ChannelMessage::LineReader m_reader;
    QList<ChannelMessage::Reply> m_replies;
    QList<QJsonObject> m_events;
    qint64 m_lastId = 0;
};

bool hasStatus(const QJsonObject &data, int status)
{
    return data.value(QStringLiteral("status")).toInt(-1) == status;
}

} // namespace

/**
 * Full-device mode as a user meets it: the real tunnel service, the real network helper and a
 * real relay on "the internet" (a far namespace behind a veth link), with curl, dig and a
 * headless browser as applications that know nothing of proxies. The far side counts every
 * packet that leaves this computer outside the tunnel.
 */
class TestFullDevice : public QObject
{
    Q_OBJECT

public:
    QString skipReason;

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    FarSide m_far;
    PolkitStandIn m_polkit{{0}};
    ResolvedStandIn m_resolved;
    PrivateSystemBus m_systemBus;
    ChildProcess m_netd;
    ChildProcess m_service;
    ChannelTalker m_channel;
    quint16 m_relayPort = 0;

    QString netdSocket() const { return m_dir.filePath(QStringLiteral("netd.sock")); }
    QString serviceSocket() const { return m_dir.filePath(QStringLiteral("vpn_plugin")); }

    QString startService()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSL_CERT_FILE"), m_certificates.caPem);
        m_service.process().setProcessEnvironment(environment);
        if (const QString error = m_service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", serviceSocket(), "--net-helper-socket", netdSocket()});
            !error.isEmpty())
            return error;
        QDeadlineTimer deadline(5000);
        while (!m_channel.connectTo(serviceSocket()) && !deadline.hasExpired())
            QTest::qWait(50);
        return m_channel.call(QStringLiteral("getStatus")) ? QString() : QStringLiteral("the tunnel service does not answer");
    }

    /** Starts a full-device tunnel; the connected status event, or none. */
    std::optional<QJsonObject> connectFullDevice(bool killSwitch)
    {
        const QString config = TunnelConfig::signedFor(QLatin1String(FarSide::linkAddress), m_relayPort, device, sandboxKeys).toText();
        const auto started = m_channel.call(QStringLiteral("start"), {{"config", config}, {"systemProxy", false}, {"fullDevice", true}, {"killSwitch", killSwitch}});
        if (!started || started->failed)
            return std::nullopt;
        return m_channel.waitForStatus([](const QJsonObject &data) { return hasStatus(data, 2) || (hasStatus(data, 0) && data.contains("error")); });
    }

    /**
     * Runs `command` as an application of this computer would: with a resolv.conf that names a
     * server nothing answers on (in a mount namespace of the command's own, so the machine's file
     * stays as it is) and a HOME of its own.
     */
    RunResult runApplication(const QStringList &command, int timeoutMs = 30000)
    {
        const QString resolvConf = m_dir.filePath(QStringLiteral("resolv.conf"));
        QFile file(resolvConf);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QByteArray("nameserver ") + anyResolver + '\n');
        file.close();
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        const QString script = QStringLiteral("mount --bind \"$1\" /etc/resolv.conf && export HOME=\"$2\" && shift 2 && exec \"$@\"");
        return runCommand(QStringList{"unshare", "-m", "sh", "-c", script, "sh", resolvConf, home} + command, timeoutMs);
    }

    static QStringList curl(const QStringList &arguments) { return QStringList{"curl", "-sS", "--max-time", "15"} + arguments; }
    static QString pageUrl(const char *host) { return QStringLiteral("http://%1:8080/").arg(QLatin1String(host)); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!skipReason.isEmpty())
            QSKIP(qPrintable(skipReason));
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_certificates.create(m_dir.path()).isEmpty(), "no test certificates");
        const QString farError = m_far.create();
        QVERIFY2(farError.isEmpty(), qPrintable(farError));

        // The internet: a web page, a DNS server that knows its name, and the relay, whose
        // resolver is that DNS server. They share the far side's machine, which a relay's policy
        // would refuse as its own: private targets are allowed.
        const QString site = m_dir.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(site));
        QFile index(site + QStringLiteral("/index.html"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(pageBody);
        index.close();
        QCOMPARE(m_far.start(QStringLiteral("python3"), {"-u", "-m", "http.server", "--bind", "::", "--directory", site, "8080"}, QStringLiteral("Serving HTTP")),
                 QString());
        QCOMPARE(m_far.start(QStringLiteral("dnsmasq"), {"--keep-in-foreground", "--no-resolv", "--no-hosts", "--conf-file=/dev/null", "--pid-file=",
                                                         "--user=root", "--bind-interfaces", QStringLiteral("--listen-address=%1").arg(FarSide::publicAddress4),
                                                         QStringLiteral("--address=/page.far.test/%1").arg(FarSide::publicAddress4),
                                                         QStringLiteral("--address=/page.far.test/%1").arg(FarSide::publicAddress6)}),
                 QString());
        QString relayPort;
        QCOMPARE(m_far.start(QStringLiteral(TARNWICK_RELAY_HOST),
                             {"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert", m_certificates.relay.certificate, "--key",
                              m_certificates.relay.key, "--listen", FarSide::linkAddress, "--private-targets", "allow", "--resolver", FarSide::publicAddress4},
                             QStringLiteral("listening on"), &relayPort),
                 QString());
        m_relayPort = quint16(relayPort.toUInt());
        QVERIFY(m_relayPort != 0);

        // This computer: the network helper, asking a polkit that authorizes root, and the service.
        const QString busError = m_systemBus.start(m_dir.path(), m_polkit, m_resolved);
        QVERIFY2(busError.isEmpty(), qPrintable(busError));
        QProcessEnvironment helperEnvironment = QProcessEnvironment::systemEnvironment();
        helperEnvironment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_systemBus.address());
        m_netd.process().setProcessEnvironment(helperEnvironment);
        QCOMPARE(m_netd.start(QStringLiteral(TARNWICK_NETD), {"--socket", netdSocket()}), QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(netdSocket()), 5000);
        const QString serviceError = startService();
        QVERIFY2(serviceError.isEmpty(), qPrintable(serviceError));
    }

    void everyApplicationGoesThroughTheTunnelAndNothingLeaks()
    {
        // Without the tunnel, the page is reached directly and the far side counts it.
        QVERIFY(m_far.countDirectPackets(m_relayPort).isEmpty());
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, pageBody);
        QVERIFY(m_far.directPackets() > 0);

        const auto connected = connectFullDevice(true);
        QVERIFY(connected);
        QVERIFY2(hasStatus(*connected, 2), qPrintable(connected->value("error").toString()));
        QCOMPARE(connected->value("fullDevice").toBool(), true);
        QVERIFY(m_far.countDirectPackets(m_relayPort).isEmpty());

        struct Case
        {
            const char *what;
            QStringList command;
            QByteArray expected; ///< in the output
        };
        const Case cases[] = {
            {"curl by name, resolved through the tunnel", curl({pageUrl("page.far.test")}), pageBody},
            {"curl to an IPv6 address", curl({"-g", pageUrl("[2001:db8::10]")}), pageBody},
            {"dig over UDP, A", {"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "A"}, "203.0.113.10"},
            {"dig over UDP, AAAA", {"dig", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "AAAA"}, "2001:db8::10"},
            {"dig over TCP", {"dig", "+tcp", "+short", "+time=5", "+tries=1", QStringLiteral("@%1").arg(anyResolver), "page.far.test", "A"}, "203.0.113.10"},
            {"a headless browser", {"chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--dump-dom", pageUrl("page.far.test")}, "far side page"},
        };
        for (const Case &c : cases) {
            const RunResult result = runApplication(c.command, 60000);
            QVERIFY2(result.output.contains(c.expected), qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), QString::fromUtf8(result.output.left(2000)))));
        }
        QCOMPARE(m_far.directPackets(), 0);

        const auto stopped = m_channel.call(QStringLiteral("stop"));
        QVERIFY(stopped && !stopped->failed);
        // Stopped: the direct way is back, and nothing of the capture is left.
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, pageBody);
        QVERIFY(!runCommand({"ip", "rule", "show"}).output.contains("31340"));
    }

    void aKilledServiceLeavesTheKillSwitchUntilTheUserStops()
    {
        const auto connected = connectFullDevice(true);
        QVERIFY(connected);
        QVERIFY2(hasStatus(*connected, 2), qPrintable(connected->value("error").toString()));
        m_service.kill();
        QVERIFY(m_far.countDirectPackets(m_relayPort).isEmpty());

        // Nothing goes out while the kill switch holds, and it counts what it drops.
        const RunResult blocked = runCommand(curl({"--max-time", "3", pageUrl(FarSide::publicAddress4)}));
        QVERIFY(!blocked.ok());
        QCOMPARE(m_far.directPackets(), 0);
        QVERIFY(runCommand({"nft", "list", "table", "inet", "tarnwick"}).output.contains("packets"));

        // The service started again learns of the block and shows it; the user's stop lifts it.
        QVERIFY(startService().isEmpty());
        const auto status = m_channel.call(QStringLiteral("getStatus"));
        QVERIFY(status && !status->failed);
        QTRY_VERIFY_WITH_TIMEOUT(m_channel.call(QStringLiteral("getStatus"))->result.toObject().value("blocking").toBool(), 5000);
        const auto stopped = m_channel.call(QStringLiteral("stop"));
        QVERIFY(stopped && !stopped->failed);
        QCOMPARE(runCommand(curl({pageUrl(FarSide::publicAddress4)})).output, pageBody);
    }

    void cleanupTestCase()
    {
        if (skipReason.isEmpty())
            m_channel.call(QStringLiteral("stop"));
    }
};

int main(int argc, char **argv)
{
    // Routes, rules, a TUN device and a kill switch are made here: only in a namespace of the test's own.
    const QString skipReason = enterOwnNetworkNamespace();
    QCoreApplication app(argc, argv);
    TestFullDevice test;
    test.skipReason = skipReason;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_full_device.moc"
