#include "RelayClient.h"
#include "TunnelFixture.h"

#include "Relay.h"
#include "core/TunnelConfig.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace {

const TunnelConfig::Keys keys{QStringLiteral("relay-test-code-key"), QStringLiteral("relay-test-sign-key")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
const QString otherDevice = QStringLiteral("TRKWffeeddccbbaa99887766554433221100");

wire::Hello helloFor(quint16 relayPort, const QString &deviceId, const std::string &session = {})
{
    const TunnelConfig config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), relayPort, deviceId, keys);
    return wire::Hello{deviceId.toStdString(), config.code.toStdString(), std::to_string(config.time), config.sign.toStdString(), session};
}

/** A port whose connections the kernel completes and queues but nobody accepts. */
class UnansweredListener
{
public:
    UnansweredListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) == 0 && ::listen(m_socket, 4096) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~UnansweredListener() { ::close(m_socket); }
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

/** Name lookups for a relay: "slow…" names wait until released; every other name is 127.0.0.1. */
struct ScriptedNames
{
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;

    relay::Resolution lookup(const std::string &host, std::uint16_t port)
    {
        if (host.starts_with("slow")) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
        }
        return {{}, {asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port)}};
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
};

/** The stream ids of the Opened (or Refused) answers among the next frames, until `count` came or 10 s passed. */
std::vector<std::uint32_t> answered(RelayClient &client, wire::FrameType type, std::size_t count)
{
    std::vector<std::uint32_t> ids;
    QDeadlineTimer deadline(10000);
    while (ids.size() < count && !deadline.hasExpired()) {
        const auto frame = client.next(int(deadline.remainingTime()));
        if (!frame)
            break;
        if (frame->type == type)
            ids.push_back(frame->stream);
    }
    return ids;
}

} // namespace

/**
 * A real relay in the test's process on loopback, driven by clients that speak the frames
 * themselves: what a hostile or careless peer can make it do.
 */
class TestRelay : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    LoopbackWebServer m_web{QByteArray(1024, 'w')};

    relay::RelaySettings settings() const
    {
        relay::RelaySettings settings;
        settings.certificateChainPem = readAll(m_certificates.relay.certificate);
        settings.privateKeyPem = readAll(m_certificates.relay.key);
        settings.codeKey = keys.codeKey.toStdString();
        settings.signKey = keys.signKey.toStdString();
        settings.allowPrivateTargets = true; // the targets are on loopback
        return settings;
    }

    static std::string readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    std::unique_ptr<relay::Relay> startRelay(const relay::RelaySettings &settings)
    {
        auto relay = std::make_unique<relay::Relay>(settings, [](const std::string &, relay::SubscriptionAnswer answer) { answer(true); });
        const std::string error = relay->start();
        if (!error.empty()) {
            qWarning("%s", error.c_str());
            return nullptr;
        }
        return relay;
    }

    /** A client admitted by `relay` for `deviceId`, or null. */
    std::unique_ptr<RelayClient> admitted(const relay::Relay &relay, const QString &deviceId = device)
    {
        auto client = std::make_unique<RelayClient>();
        const auto welcome = client->handshake(relay.port(), m_certificates.caPem, helloFor(relay.port(), deviceId));
        return welcome && welcome->refusal == wire::Refusal::None ? std::move(client) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString error = m_certificates.create(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
    }

    void aStreamIdInUseClosesTheLinkAndLeavesNoConnection_data()
    {
        QTest::addColumn<bool>("waitForOpened");
        QTest::addRow("while its target is still connecting") << false;
        QTest::addRow("once its target is connected") << true;
    }

    void aStreamIdInUseClosesTheLinkAndLeavesNoConnection()
    {
        QFETCH(bool, waitForOpened);
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        for (int round = 0; round < 5; ++round) {
            const auto client = admitted(*relay);
            QVERIFY(client);
            const auto open = openFrame(1, "127.0.0.1", m_web.port());
            if (waitForOpened) {
                QVERIFY(client->send(open));
                const auto opened = client->next(10000);
                QVERIFY(opened && opened->type == wire::FrameType::Opened);
                QVERIFY(client->send(open));
            } else {
                auto twice = open; // one write: the second arrives while the first connects
                twice.insert(twice.end(), open.begin(), open.end());
                QVERIFY(client->send(twice));
            }
            QVERIFY(client->closedByPeer(10000));
        }
        // Every connection the relay made to the target is closed with the link.
        QTRY_COMPARE_WITH_TIMEOUT(m_web.openConnections(), 0, 10000);
    }

    void connectsInFlightCountAgainstTheStreamCap()
    {
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        const UnansweredListener target;
        QVERIFY(target.port() != 0);
        const auto client = admitted(*relay);
        QVERIFY(client);
        std::vector<std::uint8_t> opens;
        constexpr std::uint32_t asked = 2000;
        for (std::uint32_t i = 0; i < asked; ++i) {
            const auto frame = openFrame(2 * i + 1, "127.0.0.1", target.port());
            opens.insert(opens.end(), frame.begin(), frame.end());
        }
        QVERIFY(client->send(opens)); // one write: every Open arrives before any connect finishes

        std::size_t opened = 0;
        std::size_t refused = 0;
        QDeadlineTimer deadline(20000);
        while (opened + refused < asked && !deadline.hasExpired()) {
            const auto frame = client->next(int(deadline.remainingTime()));
            QVERIFY(frame);
            if (frame->type == wire::FrameType::Opened)
                ++opened;
            if (frame->type == wire::FrameType::Refused) {
                QCOMPARE(frame->payload, std::vector<std::uint8_t>{std::uint8_t(wire::OpenFailure::General)});
                ++refused;
            }
        }
        QCOMPARE(opened, std::size_t(1024));
        QCOMPARE(refused, std::size_t(asked - 1024));
    }

    void aPeerThatDoesNotReadStopsBeingRead()
    {
        // Pings ask for Pongs; a client that never reads them must not grow the relay's
        // memory: the relay stops reading it, so its writes stall.
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        std::vector<std::uint8_t> pings;
        for (int i = 0; i < 64 * 1024; ++i) {
            const auto ping = pingFrame();
            pings.insert(pings.end(), ping.begin(), ping.end());
        }
        constexpr std::size_t limit = 256 * 1024 * 1024;
        std::size_t written = 0;
        while (written < limit && client->send(pings, 2000))
            written += pings.size();
        QVERIFY2(written < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes of Pings taken").arg(written)));
        QVERIFY(admitted(*relay, otherDevice)); // and everyone else is served
    }

    void aSilentConnectionIsClosedBeforeItsTlsHello()
    {
        relay::RelaySettings quick = settings();
        quick.helloTimeLimit = std::chrono::milliseconds(200);
        quick.handshakeTimeLimit = std::chrono::minutes(2);
        const auto relay = startRelay(quick);
        QVERIFY(relay);
        RelayClient silent;
        QCOMPARE(silent.connectTcp(relay->port()), QString());
        QVERIFY(silent.closedByPeer(20000));
    }

    void newConnectionsShedTheOldestUnauthenticated_data()
    {
        QTest::addColumn<int>("addresses");
        QTest::addRow("one source address") << 1;
        QTest::addRow("many source addresses") << 30;
    }

    void newConnectionsShedTheOldestUnauthenticated()
    {
        QFETCH(int, addresses);
        relay::RelaySettings patient = settings();
        patient.helloTimeLimit = std::chrono::minutes(2);
        patient.handshakeTimeLimit = std::chrono::minutes(2);
        const auto relay = startRelay(patient);
        QVERIFY(relay);
        // More bare connections than the relay takes at once, from 127.0.0.2 and up.
        std::vector<std::unique_ptr<RelayClient>> idle;
        for (std::size_t i = 0; i < patient.maxHandshakes + 44; ++i) {
            const QByteArray source = QByteArray("127.0.0.") + QByteArray::number(2 + int(i) % addresses);
            idle.push_back(std::make_unique<RelayClient>());
            QCOMPARE(idle.back()->connectTcp(relay->port(), source.constData()), QString());
        }
        const auto honest = std::make_unique<RelayClient>();
        const auto welcome = honest->handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device), "127.0.0.2");
        QVERIFY(welcome);
        QCOMPARE(welcome->refusal, wire::Refusal::None);
        QVERIFY(idle.front()->closedByPeer(10000));
    }

    void sessionsPerDeviceAreCapped_data()
    {
        QTest::addColumn<bool>("keepLinks");
        QTest::addRow("every session has a link: refused") << true;
        QTest::addRow("the oldest session without a link gives way") << false;
    }

    void sessionsPerDeviceAreCapped()
    {
        QFETCH(bool, keepLinks);
        relay::RelaySettings capped = settings();
        capped.maxSessionsPerDevice = 2;
        const auto relay = startRelay(capped);
        QVERIFY(relay);
        std::vector<std::string> tokens;
        std::vector<std::unique_ptr<RelayClient>> links;
        for (int i = 0; i < 2; ++i) {
            auto client = std::make_unique<RelayClient>();
            const auto welcome = client->handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device));
            QVERIFY(welcome && welcome->refusal == wire::Refusal::None);
            tokens.push_back(welcome->session);
            if (keepLinks)
                links.push_back(std::move(client)); // else the link closes here
        }
        RelayClient third;
        const auto welcome = third.handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device));
        QVERIFY(welcome);
        QCOMPARE(welcome->refusal, keepLinks ? wire::Refusal::Busy : wire::Refusal::None);
        if (!keepLinks) {
            RelayClient oldest;
            const auto resumed = oldest.handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device, tokens.front()));
            QVERIFY(resumed);
            QCOMPARE(resumed->refusal, wire::Refusal::UnknownSession);
        }
        QVERIFY(admitted(*relay, otherDevice)); // another device is not held to this one's cap
    }

    void aSlowNameHoldsUpOnlyTheStreamsWaitingForIt()
    {
        const auto names = std::make_shared<ScriptedNames>();
        relay::RelaySettings scripted = settings();
        scripted.lookup = [names](const std::string &host, std::uint16_t port) { return names->lookup(host, port); };
        const auto relay = startRelay(scripted);
        QVERIFY(relay);
        const auto busy = admitted(*relay);
        const auto other = admitted(*relay, otherDevice);
        QVERIFY(busy && other);
        // The busy link fills its share of lookups with slow names and asks for a quick one too.
        std::vector<std::uint8_t> opens;
        for (std::uint32_t id = 1; id <= 9; id += 2) {
            const auto frame = openFrame(id, id < 9 ? "slow.test" : "quick.test", m_web.port());
            opens.insert(opens.end(), frame.begin(), frame.end());
        }
        QVERIFY(busy->send(opens));
        QVERIFY(other->send(openFrame(1, "quick.test", m_web.port())));
        QCOMPARE(answered(*other, wire::FrameType::Opened, 1), std::vector<std::uint32_t>{1});
        names->release();
        auto ids = answered(*busy, wire::FrameType::Opened, 5);
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (std::vector<std::uint32_t>{1, 3, 5, 7, 9}));
    }
};

QTEST_GUILESS_MAIN(TestRelay)
#include "tst_e2e_relay.moc"
