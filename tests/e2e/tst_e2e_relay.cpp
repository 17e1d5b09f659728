/*
 * Checks what a relay refuses, closes and gives up, and how its memory and descriptors hold, when
 * its peers misbehave or ask for too much. A test takes settings(), changes the limits it is
 * about, starts its own relay and then gets its links through admitted() or a handshake of its
 * own. The free helpers build frames and read a link until the awaited answer comes, mostly
 * dropping other frames on the way, so the order of reads matters. Relay, clients and targets
 * share one process, so descriptor and memory figures cover them all.
 */
#include "RelayClient.h"
#include "TunnelFixture.h"
#include "UdpEcho.h"

#include "AssociationTable.h"
#include "LinkLogToQt.h"
#include "Relay.h"
#include "TunnelConfig.h"

#include <QTest>

#include <QDir>
#include <QLoggingCategory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

namespace {

// Both ends use these keys: helloFor() signs with them and settings() gives them to the relay. A
// hello signed with other keys would be refused before a test got to its subject.
const TunnelConfig::Keys keys{QStringLiteral("relay-test-code-key"), QStringLiteral("relay-test-sign-key")};
// Two devices, so that a test can bring one to its limit and then show with the other that the
// limit is not everyone's.
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
const QString otherDevice = QStringLiteral("TRKWffeeddccbbaa99887766554433221100");

wire::Hello helloFor(quint16 relayPort, const QString &deviceId, const std::string &session = {})
{
    const TunnelConfig config = TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), relayPort, deviceId, keys);
    return wire::Hello{deviceId.toStdString(), config.code.toStdString(), std::to_string(config.time), config.sign.toStdString(), session};
}

/**
 * A port whose connections the kernel completes and queues but nobody accepts or reads; each
 * takes at most `receiveBuffer` bytes (0: the system's default).
 */
class UnansweredListener
{
public:
    // Nothing is thrown or reported when a step fails: port() then stays 0, which a test can
    // check. The large default backlog lets the kernel queue many connections although accept() is
    // never called.
    explicit UnansweredListener(int receiveBuffer = 0, int backlog = 4096)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer); // inherited by what it queues
        // sin_port stays 0 from the braces, so bind() picks a free port, and getsockname() below
        // reads back which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t size = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr *>(&address), size) == 0 && ::listen(m_socket, backlog) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &size) == 0)
            m_port = ntohs(address.sin_port);
    }
    // Closing the listener also ends the connections still waiting in its queue, so a target must
    // outlive the part of a test that counts on them.
    ~UnansweredListener() { ::close(m_socket); }
    quint16 port() const { return m_port; }

private:
    int m_socket = -1;
    // 0 until bind, listen and getsockname have all succeeded.
    quint16 m_port = 0;
};

/**
 * A port whose connects never complete: its one-place queue is filled at once, so the kernel
 * drops every further SYN and a connect waits as for a host that is gone.
 */
class BlackHole
{
public:
    // A backlog of 0 still leaves room for one finished connection on Linux, and the fillers below
    // take it.
    BlackHole() : m_listener(0, 0)
    {
        for (int &socket : m_fillers) {
            // Non-blocking, because the connect that finds the queue full gets no answer; a
            // blocking one would hold up the constructor.
            socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(m_listener.port());
            inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
            ::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to);
        }
    }
    // The fillers go first, then the listener as a member, so the port stays unresponsive for as
    // long as the object lives.
    ~BlackHole()
    {
        for (const int socket : m_fillers)
            ::close(socket);
    }
    quint16 port() const { return m_listener.port(); }

private:
    UnansweredListener m_listener;
    // One more than the queue has places: the first connection is queued and the second already
    // finds it full.
    int m_fillers[2] = {-1, -1};
};

/** This process's open descriptors: their count, and one more than the highest. */
struct Descriptors
{
    // With descriptors 0, 1, 2 and 7 open, `count` is 4 and `end` is 8. The count shows a leak;
    // the end is what a descriptor limit is compared with, since that limit bounds the number and
    // not how many are open.
    int count = 0;
    int end = 0;

    static Descriptors now()
    {
        Descriptors found;
        // QDir::System is needed for sockets and pipes, whose entries do not lead to ordinary
        // files; with QDir::Files alone a leaked socket would not be counted.
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System)) {
            ++found.count;
            found.end = std::max(found.end, name.toInt() + 1);
        }
        return found;
    }
};

/** Lowers this process's limit on open descriptors for one test, and puts it back. */
class DescriptorLimit
{
public:
    // Lowers the soft limit and leaves the hard one as it was, which is what lets the destructor
    // raise it again without privileges. Descriptors already open above the limit stay open; the
    // limit applies to new ones. It holds for the whole process, test code included.
    explicit DescriptorLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        m_lowered = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    bool lowered() const { return m_lowered; }

private:
    rlimit m_saved{};
    // False when setrlimit failed; a test has to check it, or it would run against the ordinary
    // limit and prove nothing.
    bool m_lowered = false;
};

/**
 * Sends large Data frames on stream `id`, whose target never reads, keeping at most half the
 * window unanswered, until the relay grants nothing more for a while: its socket's buffer is
 * full. Gives the bytes sent and not yet granted.
 */
std::uint32_t fillTheRelaysSocket(RelayClient &client, std::uint32_t id)
{
    // Frames of the largest size fill the socket's buffer with few frames, which leaves the small
    // ones to the caller.
    const std::vector<std::uint8_t> payload(wire::maxPayload, 'f');
    // 64 bits because the totals grow with every window granted; their difference stays within
    // half a window.
    std::uint64_t sent = 0;
    std::uint64_t granted = 0;
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
        // Sends while the next frame still fits into half the window, and otherwise goes on to
        // read grants. Stopping at half leaves the caller the other half to spend on the same
        // stream.
        if (sent - granted + payload.size() <= wire::streamWindow / 2) {
            std::vector<std::uint8_t> frame;
            wire::appendFrame(frame, wire::FrameType::Data, id, payload);
            if (!client.send(frame))
                break;
            sent += payload.size();
            continue;
        }
        // A grant means the relay has passed bytes on to the target, so 300 ms without one is
        // taken as the sign that the target's side is full.
        const auto frame = client.next(300);
        if (!frame)
            break; // nothing granted for a while: the kernel takes no more
        // Grants for other streams are not counted, and a Window frame that cannot be decoded adds
        // 0.
        if (frame->type == wire::FrameType::Window && frame->stream == id)
            granted += wire::decodeWindow(frame->payload).value_or(0);
    }
    // Fits into 32 bits, as the loop never lets more than half a window stand unanswered.
    return std::uint32_t(sent - granted);
}

/** Opens stream `id` to `port` on 127.0.0.1 and waits for the answer; true when the target was connected. */
bool opened(RelayClient &client, std::uint32_t id, quint16 port)
{
    // False stands for a failed send, a Refused and no answer in time alike; a test that needs the
    // reason must read the frame itself.
    if (!client.send(openFrame(id, "127.0.0.1", port)))
        return false;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // The time left of one shared deadline, so frames of other streams, which are dropped
        // here, cannot stretch the wait past 10 s.
        const auto frame = client.next(int(deadline.remainingTime()));
        if (!frame)
            return false;
        if (frame->stream == id && (frame->type == wire::FrameType::Opened || frame->type == wire::FrameType::Refused))
            return frame->type == wire::FrameType::Opened;
    }
    return false;
}

/** Name lookups for a relay: "slow…" names wait until released; every other name is 127.0.0.1. */
struct ScriptedNames
{
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by `mutex`. Once true it stays true, so lookups of slow names made after release()
    // return without waiting.
    bool released = false;

    // Blocks the thread that calls it for a slow name. The wait ends after 20 s even without
    // release(), so a test that fails early does not leave a lookup hanging for good.
    relay::Resolution lookup(const std::string &host, std::uint16_t port)
    {
        if (host.starts_with("slow")) {
            std::unique_lock lock(mutex);
            // The predicate covers a release() that came before the wait began, and wake-ups
            // without a cause.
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

/** What a peer does wrong. */
enum class Misdeed { ForgedSign, UnknownSession, StreamIdInUse };

/** Every line Qt's message handler gets while it lives, with the link's and the relay's debug output on. */
class CapturedLog
{
public:
    struct Line
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    // The handler, the filter rules and the lines are one per process, so two of these must not
    // live at the same time: the second would take the first one's capture() for the previous
    // handler.
    CapturedLog()
    {
        s_previous = qInstallMessageHandler(capture);
        QLoggingCategory::setFilterRules(QStringLiteral("tarnwick.link.debug=true\ntarnwick.relay.debug=true"));
    }
    // The lines are emptied here because they are static; otherwise the next test row would find
    // this row's warnings and pass on them.
    ~CapturedLog()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(s_previous);
        std::lock_guard lock(s_mutex);
        s_lines.clear();
    }

    // Gives a copy made under the lock, since messages can arrive from other threads while the
    // test looks through the lines.
    std::vector<Line> lines() const
    {
        std::lock_guard lock(s_mutex);
        return s_lines;
    }

private:
    // A Qt message handler is a plain function pointer and carries no object, hence the static
    // members. Messages are not handed on to the previous handler, so they do not appear in the
    // test's output meanwhile.
    static void capture(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        std::lock_guard lock(s_mutex);
        s_lines.push_back({type, QString::fromLatin1(context.category), text});
    }

    static inline std::mutex s_mutex;
    static inline std::vector<Line> s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

/** The stream ids of the Opened (or Refused) answers among the next frames, until `count` came or 10 s passed. */
std::vector<std::uint32_t> answered(RelayClient &client, wire::FrameType type, std::size_t count)
{
    // Ids in the order they arrived, which need not be the order of asking. Fewer than `count`
    // means that the time ran out or no further frame came; frames of other types are lost to
    // later reads.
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

std::vector<std::uint8_t> frameOf(wire::FrameType type, std::uint32_t id, std::span<const std::uint8_t> payload = {})
{
    std::vector<std::uint8_t> frame;
    wire::appendFrame(frame, type, id, payload);
    return frame;
}

/** `count` datagrams of association `id` to `host`:`port`, numbered in their bytes, in one write. */
std::vector<std::uint8_t> datagramFrames(std::uint32_t id, const std::string &host, std::uint16_t port, int count)
{
    // Datagram i holds the text "datagram i", so a test can tell which ones came back even when
    // UDP reorders them.
    wire::FrameBuffer frames;
    for (int i = 0; i < count; ++i) {
        const std::string bytes = "datagram " + std::to_string(i);
        wire::appendDatagram(frames, id, wire::Target{host, port}, {reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()});
    }
    return {frames.begin(), frames.end()};
}

/**
 * The datagrams that come back on association `id` until `count` came, the association closed
 * or nothing came for 3 s. `frames` keeps the association's Datagram and DatagramRefused frames.
 */
std::vector<wire::DatagramView> datagramsBack(RelayClient &client, std::uint32_t id, std::size_t count, std::vector<RelayClient::Received> &frames)
{
    std::vector<wire::DatagramView> datagrams;
    frames.clear();
    // The 64 extra places are for DatagramRefused frames, which are kept but do not count towards
    // `count`.
    frames.reserve(count + 64); // the views point into the frames: no reallocation
    // Stopping at the capacity is what keeps push_back from moving the frames and leaving the
    // views dangling. The caller in turn must keep `frames` alive and unchanged for as long as it
    // uses the returned views.
    while (datagrams.size() < count && frames.size() < frames.capacity()) {
        auto frame = client.next(3000);
        if (!frame || (frame->type == wire::FrameType::CloseAssociation && frame->stream == id))
            break;
        if ((frame->type != wire::FrameType::Datagram && frame->type != wire::FrameType::DatagramRefused) || frame->stream != id)
            continue;
        // Stored first and decoded afterwards, so that the view points into the kept frame and not
        // into the local one.
        frames.push_back(std::move(*frame));
        if (frames.back().type != wire::FrameType::Datagram)
            continue;
        if (const auto datagram = wire::decodeDatagram(frames.back().payload))
            datagrams.push_back(*datagram);
    }
    return datagrams;
}

/** The Pong to a feature query: the relay's features, or none for an echo. */
std::optional<std::uint8_t> featuresOf(RelayClient &client)
{
    // The query is an ordinary Ping with a special payload, so a relay that does not know it would
    // just echo it. No value therefore means an echo as well as no answer, while 0 means a relay
    // that knows the query and offers nothing.
    if (!client.send(frameOf(wire::FrameType::Ping, 0, wire::featureQuery)))
        return std::nullopt;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired();) {
        const auto frame = client.next(int(deadline.remainingTime()));
        if (!frame)
            break;
        // The first Pong decides, whatever Ping it answers, so no other Ping may still be
        // unanswered when this is called.
        if (frame->type == wire::FrameType::Pong)
            return wire::decodeFeatureAnswer(frame->payload);
    }
    return std::nullopt;
}

/** Sends a Ping and waits for its Pong: every frame sent before has been carried out. True when it came. */
bool roundTrip(RelayClient &client, std::vector<RelayClient::Received> *before = nullptr)
{
    if (!client.send(pingFrame()))
        return false;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired();) {
        auto frame = client.next(int(deadline.remainingTime()));
        if (!frame)
            return false;
        // A Pong that carries a feature answer belongs to another question and does not end the
        // wait.
        if (frame->type == wire::FrameType::Pong && !wire::decodeFeatureAnswer(frame->payload))
            return true;
        // What arrived ahead of the Pong goes to `before` in order, for tests that check what the
        // relay said in the meantime. Without it those frames are dropped.
        if (before)
            before->push_back(std::move(*frame));
    }
    return false;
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
    // A TCP target for the streams, and the relay's DNS server in the resolver test. What counts
    // is that it accepts connections and can tell how many are open; its page is never requested
    // here.
    LoopbackWebServer m_web{QByteArray(1024, 'w')};

    // A fresh copy for each call, so a test can tighten one limit without affecting the others.
    // The keys are the ones helloFor() signs with.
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

    // An unreadable file gives an empty string and no error of its own.
    static std::string readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    // Null when the relay does not start, with the reason as a warning, so callers check the
    // pointer before using it. The callback stands in for the subscription service and says yes
    // for every device at once, which leaves the relay's own rules as the grounds for a refusal.
    std::unique_ptr<relay::Relay> startRelay(const relay::RelaySettings &settings)
    {
        auto relay = std::make_unique<relay::Relay>(settings, [](const std::string &, relay::SubscriptionAnswer answer) { answer(true); });
        const std::string error = relay->start();
        // start() reports failure as a text; an empty one means the relay is running and port()
        // can be used.
        if (!error.empty()) {
            qWarning("%s", error.c_str());
            return nullptr;
        }
        return relay;
    }

    /** A client admitted by `relay` for `deviceId`, or null. */
    std::unique_ptr<RelayClient> admitted(const relay::Relay &relay, const QString &deviceId = device)
    {
        // The hello names no session, so each call starts a new one, even for the same device.
        // Tests about resuming or about the kind of refusal do the handshake themselves, since
        // null here covers both a refusal and no answer.
        auto client = std::make_unique<RelayClient>();
        const auto welcome = client->handshake(relay.port(), m_certificates.caPem, helloFor(relay.port(), deviceId));
        return welcome && welcome->refusal == wire::Refusal::None ? std::move(client) : nullptr;
    }

private Q_SLOTS:
    // Runs once before all tests. The folder has to exist before the certificates are written into
    // it, and every relay and client afterwards reads them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString error = m_certificates.create(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
        logLinksToQt(); // as the relays' hosts do
    }

    // Each row connects from a loopback address of its own, so a matching log line can be tied to
    // that row's peer. The category differs by where the fault is found: in the hello by the
    // relay, in a later frame by the link.
    void aDroppedPeerIsNamedInAWarningWithItsReasonAndNoSecret_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<Misdeed>("misdeed");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("reason");
        QTest::addRow("a forged sign") << QByteArray("127.0.0.21") << Misdeed::ForgedSign << "tarnwick.relay" << "bad signature";
        QTest::addRow("a session the relay never granted") << QByteArray("127.0.0.22") << Misdeed::UnknownSession << "tarnwick.relay" << "unknown session";
        QTest::addRow("an Open for a stream id in use") << QByteArray("127.0.0.23") << Misdeed::StreamIdInUse << "tarnwick.link"
                                                       << "an Open for a stream id in use";
    }

    void aDroppedPeerIsNamedInAWarningWithItsReasonAndNoSecret()
    {
        QFETCH(QByteArray, source);
        QFETCH(Misdeed, misdeed);
        QFETCH(QString, category);
        QFETCH(QString, reason);
        // Declared before the relay and therefore destroyed after it, so what the relay logs while
        // shutting down is still captured.
        const CapturedLog log;
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        wire::Hello hello = helloFor(relay->port(), device);
        // The forged sign keeps the length of the real one, so the content is what gives it away
        // and not the size.
        if (misdeed == Misdeed::ForgedSign)
            hello.sign = std::string(hello.sign.size(), 'f');
        if (misdeed == Misdeed::UnknownSession)
            hello.session = std::string(64, 'e');
        RelayClient client;
        const auto welcome = client.handshake(relay->port(), m_certificates.caPem, hello, source.constData());
        // A refused peer still gets a Welcome, carrying the refusal; a missing one would mean that
        // the handshake itself broke down.
        QVERIFY(welcome);
        if (misdeed == Misdeed::StreamIdInUse) {
            QCOMPARE(welcome->refusal, wire::Refusal::None);
            const auto open = openFrame(1, "127.0.0.1", m_web.port());
            QVERIFY(client.send(open));
            // The same id a second time. The first Open is valid, so the link's end can be put
            // down to the repetition.
            QVERIFY(client.send(open));
            QVERIFY(client.closedByPeer(10000));
        }

        // Takes a new copy of the lines on each call, as the warning may be written after the
        // client has seen its refusal or the closed link.
        const auto logged = [&log, &source](QtMsgType type, const QString &category, const QString &text) {
            const auto lines = log.lines();
            return std::any_of(lines.begin(), lines.end(), [&](const CapturedLog::Line &line) {
                return line.type == type && line.category == category && line.text.contains(QLatin1String(source)) && line.text.contains(text);
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(logged(QtWarningMsg, category, reason), 5000);
        if (misdeed == Misdeed::StreamIdInUse)
            QVERIFY(logged(QtDebugMsg, category, QStringLiteral("up: TLSv1.3")));
        const auto lines = log.lines();
        // The values the peer sent and the session token it was given. Some are empty, such as the
        // session of a first hello, and an empty text is contained in every line, so those are
        // skipped.
        for (const std::string &secret : {hello.deviceId, hello.code, hello.sign, hello.session, welcome->session}) {
            for (const CapturedLog::Line &line : lines)
                QVERIFY2(secret.empty() || !line.text.contains(QString::fromStdString(secret)), qPrintable(line.text));
        }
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
        // Five links in turn, each leaving at least one connection attempt behind; the count after
        // the loop covers them all, so a single one left open fails the test.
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

    void theResolverNameReachesOnlyTheRelaysOwnDnsServer_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<int>("port"); // 0: the DNS server's own port
        QTest::addColumn<bool>("configured");
        QTest::addColumn<int>("refusal"); // the Refused code; -1: Opened

        QTest::newRow("the resolver's name, port 53") << QByteArray(wire::resolverHost.data()) << 53 << true << -1;
        QTest::newRow("the resolver's name, another port") << QByteArray(wire::resolverHost.data()) << 80 << true << int(wire::OpenFailure::NotAllowed);
        QTest::newRow("the DNS server by its address") << QByteArray("127.0.0.1") << 0 << true << int(wire::OpenFailure::NotAllowed);
        // Without a resolver the name leads nowhere, which is told apart from a target that is
        // forbidden.
        QTest::newRow("a relay without a resolver") << QByteArray(wire::resolverHost.data()) << 53 << false << int(wire::OpenFailure::HostUnreachable);
    }

    void theResolverNameReachesOnlyTheRelaysOwnDnsServer()
    {
        QFETCH(QByteArray, host);
        QFETCH(int, port);
        QFETCH(bool, configured);
        QFETCH(int, refusal);

        // A relay that refuses loopback targets, with its DNS server on loopback as it often is.
        relay::RelaySettings relaySettings = settings();
        // With loopback targets refused, an Opened can come about only through the exception for
        // the resolver's name. With them allowed, the row that dials the DNS server by its address
        // would be let through.
        relaySettings.allowPrivateTargets = false;
        relaySettings.resolverAddress = configured ? "127.0.0.1" : "none";
        relaySettings.resolverPort = m_web.port();
        const auto relay = startRelay(relaySettings);
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        QVERIFY(client->send(openFrame(1, host.toStdString(), std::uint16_t(port == 0 ? m_web.port() : port))));
        const auto frame = client->next(10000);
        QVERIFY(frame);
        if (refusal < 0) {
            QCOMPARE(frame->type, wire::FrameType::Opened);
        } else {
            QCOMPARE(frame->type, wire::FrameType::Refused);
            // A Refused frame's payload is exactly one byte, the reason.
            QCOMPARE(frame->payload, std::vector<std::uint8_t>{std::uint8_t(refusal)});
        }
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
        // Well above the cap of 1024 streams, so both outcomes must occur: 1024 opened and 976
        // refused. Were a stream counted only once connected, all 2000 could slip past the cap in
        // one burst.
        constexpr std::uint32_t asked = 2000;
        for (std::uint32_t i = 0; i < asked; ++i) {
            // Stream ids are the odd numbers 1, 3, 5 and so on, here up to 3999; a repeated id
            // would close the link.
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

    void aTargetThatDoesNotReadCostsTheRelayItsWindowAtMost()
    {
        // Streams to targets that never read: once the relay's socket buffers are full, the rest
        // of each window comes in 1-byte Data frames and waits in the relay. What it keeps must
        // be about the bytes, not an allocation per frame.
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        // A small receive buffer on the target's side, so that little data is enough to back up
        // into the relay's socket.
        const UnansweredListener target(4096);
        const auto client = admitted(*relay);
        QVERIFY(client);
        constexpr std::uint32_t streams = 4;
        // Measured with the link already up, so the handshake's memory is not counted. The figure
        // covers the client and the test's own buffers too, which the limit below has to leave
        // room for.
        const qint64 before = residentKiB(QCoreApplication::applicationPid());
        // Ids 1, 3, 5 and 7 for the four streams.
        for (std::uint32_t id = 1; id < 2 * streams; id += 2) {
            QVERIFY(opened(*client, id, target.port()));
            const std::uint32_t inFlight = fillTheRelaysSocket(*client, id);
            // At least half of each window must be left for the 1-byte frames, or the test would
            // hardly exercise them.
            QVERIFY(inFlight < wire::streamWindow / 2);
            std::vector<std::uint8_t> trickle;
            const std::uint8_t byte = 'x';
            // Uses up the window to the last byte and no further: the bytes in flight plus one for
            // each turn make exactly streamWindow.
            for (std::uint32_t i = inFlight; i < wire::streamWindow; ++i)
                wire::appendFrame(trickle, wire::FrameType::Data, id, {&byte, 1});
            QVERIFY(client->send(trickle, 10000));
        }
        QVERIFY(client->send(pingFrame()));
        QVERIFY(!answered(*client, wire::FrameType::Pong, 1).empty()); // every frame before it was taken
        const qint64 grown = residentKiB(QCoreApplication::applicationPid()) - before;
        qInfo("%u streams of 1-byte frames, %u KiB each: the process grew by %lld KiB", streams, wire::streamWindow / 1024, grown);
        // Allows three windows of growth for each stream, twelve in all. One allocation for every
        // 1-byte frame would cost many times the byte it holds and go past that.
        QVERIFY2(grown < long(streams * 3 * wire::streamWindow / 1024), qPrintable(QStringLiteral("grew by %1 KiB").arg(grown)));
        QVERIFY(client->send(pingFrame())); // the link still works
        QVERIFY(!answered(*client, wire::FrameType::Pong, 1).empty());
    }

    void aConnectAtItsTimeLimitLeavesNoSocketBehind()
    {
        relay::RelaySettings quick = settings();
        quick.connectTimeLimit = std::chrono::milliseconds(300);
        const auto relay = startRelay(quick);
        QVERIFY(relay);
        const BlackHole target;
        const auto client = admitted(*relay);
        QVERIFY(client);
        // Taken with the link open, so what is added later can only come from the connects and a
        // little noise.
        const int before = Descriptors::now().count;
        for (int batch = 0; batch < 3; ++batch) {
            std::vector<std::uint8_t> opens;
            // Below the cap of 1024 streams, so each refusal here comes from the time limit and
            // not from the cap.
            constexpr std::uint32_t perBatch = 200;
            for (std::uint32_t i = 0; i < perBatch; ++i) {
                // Ids go on across the batches: the first batch uses 1 to 399, the second starts
                // at 401.
                const auto frame = openFrame(2 * (batch * perBatch + i) + 1, "127.0.0.1", target.port());
                opens.insert(opens.end(), frame.begin(), frame.end());
            }
            QVERIFY(client->send(opens));
            QCOMPARE(answered(*client, wire::FrameType::Refused, perBatch).size(), std::size_t(perBatch));
            // The relay answered "timed out" for each: none of their sockets may stay open.
            QTRY_VERIFY_WITH_TIMEOUT(Descriptors::now().count <= before + 2, 5000);
        }
    }

    void linksPastTheirCapsAreRefused_data()
    {
        QTest::addColumn<int>("perSession");
        QTest::addColumn<int>("perDevice");
        QTest::addColumn<bool>("resume");
        // The higher of the two caps is out of reach in each row. Here the third link on the same
        // session meets the limit of 2, far from the device's 16.
        QTest::addRow("one session's links") << 2 << 16 << true;
        // Each link starts its own session, so no session has more than one link and the third
        // link meets the device's limit of 2.
        QTest::addRow("one device's links over its sessions") << 4 << 2 << false;
    }

    void linksPastTheirCapsAreRefused()
    {
        QFETCH(int, perSession);
        QFETCH(int, perDevice);
        QFETCH(bool, resume);
        relay::RelaySettings capped = settings();
        capped.maxLinksPerSession = std::size_t(perSession);
        capped.maxLinksPerDevice = std::size_t(perDevice);
        const auto relay = startRelay(capped);
        QVERIFY(relay);
        std::vector<std::unique_ptr<RelayClient>> links;
        std::string session;
        // Keeps every client in `links`, since a client that is destroyed closes its link and
        // frees the place. `session` is read at each call: empty for the first link, and the last
        // granted token afterwards when the row resumes.
        const auto nextLink = [&]() -> std::optional<wire::Welcome> {
            links.push_back(std::make_unique<RelayClient>());
            return links.back()->handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device, resume ? session : std::string()));
        };
        for (int i = 0; i < std::min(perSession, perDevice); ++i) {
            const auto welcome = nextLink();
            QVERIFY(welcome && welcome->refusal == wire::Refusal::None);
            session = welcome->session;
        }
        const auto oneTooMany = nextLink();
        QVERIFY(oneTooMany);
        QCOMPARE(oneTooMany->refusal, wire::Refusal::Busy);
        links.front().reset(); // a link that goes makes room, once the relay has seen it go
        bool admittedAgain = false;
        // The relay notices the closed link some time later, so the handshake is repeated every 20
        // ms. Refused attempts stay in `links` but take up no place.
        for (QDeadlineTimer deadline(5000); !admittedAgain && !deadline.hasExpired(); QTest::qWait(20)) {
            const auto welcome = nextLink();
            admittedAgain = welcome && welcome->refusal == wire::Refusal::None;
        }
        QVERIFY(admittedAgain);
        QVERIFY(admitted(*relay, otherDevice));
    }

    void anHonestClientIsAdmittedWhileAnotherHoldsEveryDescriptor()
    {
        const UnansweredListener target;
        // Counted after the target exists, and with 200 numbers above the highest one in use. If
        // that is 39, `end` is 40, the limit 240 and the streams asked for below 290, more than
        // the table can ever hold.
        const int descriptorLimit = Descriptors::now().end + 200;
        const DescriptorLimit limit{rlim_t(descriptorLimit)};
        QVERIFY(limit.lowered());
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        const auto greedy = admitted(*relay);
        QVERIFY(greedy);
        // More streams than the table holds, yet fewer than a link's cap.
        const std::uint32_t asked = std::uint32_t(descriptorLimit) + 50;
        // Keeps the refusals below attributable to the full table: past 1024 the stream cap would
        // cause them as well.
        QVERIFY(asked < 1024);
        std::vector<std::uint8_t> opens;
        for (std::uint32_t i = 0; i < asked; ++i) {
            const auto frame = openFrame(2 * i + 1, "127.0.0.1", target.port());
            opens.insert(opens.end(), frame.begin(), frame.end());
        }
        QVERIFY(greedy->send(opens));
        std::size_t answers = 0;
        std::size_t refused = 0;
        // Every Open has to be answered, with Opened or Refused, even when no descriptor is left;
        // a silent one would leave `answers` short.
        for (QDeadlineTimer deadline(20000); answers < asked && !deadline.hasExpired(); ++answers) {
            const auto frame = greedy->next(int(deadline.remainingTime()));
            QVERIFY(frame && (frame->type == wire::FrameType::Opened || frame->type == wire::FrameType::Refused));
            refused += frame->type == wire::FrameType::Refused;
        }
        QCOMPARE(answers, std::size_t(asked));
        QVERIFY2(refused > 0, "the greedy device never reached the end of the table");

        // This client's own socket comes from the same table as the relay's, as both live in this
        // process.
        const auto honest = admitted(*relay, otherDevice);
        QVERIFY(honest);
        QVERIFY(greedy->closedByPeer(10000)); // the session holding the most made room
        QVERIFY(opened(*honest, 1, target.port()));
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
        // 65536 Pings in each write, whose Pongs are never read.
        for (int i = 0; i < 64 * 1024; ++i) {
            const auto ping = pingFrame();
            pings.insert(pings.end(), ping.begin(), ping.end());
        }
        // Ends the loop should the relay go on reading for ever; the comparison after it then
        // fails.
        constexpr std::size_t limit = 256 * 1024 * 1024;
        std::size_t written = 0;
        // A write that cannot be finished within 2 s counts as stalled. `written` holds complete
        // writes only, so the last, partly taken one is not in it.
        while (written < limit && client->send(pings, 2000))
            written += pings.size();
        // Some megabytes are to be expected, since the socket buffers and the relay take data
        // before the reading stops; the limit separates that from taking everything.
        QVERIFY2(written < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes of Pings taken").arg(written)));
        QVERIFY(admitted(*relay, otherDevice)); // and everyone else is served
    }

    void aSilentConnectionIsClosedBeforeItsTlsHello()
    {
        relay::RelaySettings quick = settings();
        quick.helloTimeLimit = std::chrono::milliseconds(200);
        // Far longer than the 20 s waited below, so a close in that time comes from the shorter
        // limit on the first TLS message and not from the limit on the whole handshake.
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
        // With both limits at two minutes no idle connection runs out of time during the test, so
        // a closed one was given up to make room.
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
        // From an address that idle connections use as well, so being admitted does not depend on
        // coming from a quiet one.
        const auto welcome = honest->handshake(relay->port(), m_certificates.caPem, helloFor(relay->port(), device), "127.0.0.2");
        QVERIFY(welcome);
        QCOMPARE(welcome->refusal, wire::Refusal::None);
        // The first to connect is the one to go, which shows the order of shedding and not just
        // that something was closed.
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
        // No token is passed, so these are two sessions of one device and the cap of 2 is reached.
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
        // A session with a link is never pushed out, so the newcomer is refused when both have
        // one. Without links the session outlives its connection, and the older of the two is
        // dropped in its favour.
        QCOMPARE(welcome->refusal, keepLinks ? wire::Refusal::Busy : wire::Refusal::None);
        if (!keepLinks) {
            // Coming back with the first token shows which session gave way: the relay no longer
            // knows it.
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
        // The lambda holds a share in the names, so a lookup still running when the test ends does
        // not use a destroyed object.
        scripted.lookup = [names](const std::string &host, std::uint16_t port) { return names->lookup(host, port); };
        const auto relay = startRelay(scripted);
        QVERIFY(relay);
        const auto busy = admitted(*relay);
        const auto other = admitted(*relay, otherDevice);
        QVERIFY(busy && other);
        // The busy link fills its share of lookups with slow names and asks for a quick one too.
        std::vector<std::uint8_t> opens;
        // Streams 1, 3, 5 and 7 ask for the slow name and 9 for the quick one.
        for (std::uint32_t id = 1; id <= 9; id += 2) {
            const auto frame = openFrame(id, id < 9 ? "slow.test" : "quick.test", m_web.port());
            opens.insert(opens.end(), frame.begin(), frame.end());
        }
        QVERIFY(busy->send(opens));
        QVERIFY(other->send(openFrame(1, "quick.test", m_web.port())));
        // Has to arrive before release(). Slow lookups last up to 20 s and answered() waits 10 s,
        // so the other link cannot pass merely because the slow ones gave up.
        QCOMPARE(answered(*other, wire::FrameType::Opened, 1), std::vector<std::uint32_t>{1});
        names->release();
        auto ids = answered(*busy, wire::FrameType::Opened, 5);
        // The five answers may come in any order once the names are released; the test asks that
        // none is missing.
        std::sort(ids.begin(), ids.end());
        QCOMPARE(ids, (std::vector<std::uint32_t>{1, 3, 5, 7, 9}));
    }

    void anAssociationsDatagramsComeBackFromTheEcho_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addRow("to an address") << QByteArray("127.0.0.1");
        QTest::addRow("to a name the relay looks up") << QByteArray("echo.test");
    }

    void anAssociationsDatagramsComeBackFromTheEcho()
    {
        QFETCH(QByteArray, host);
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        const auto names = std::make_shared<ScriptedNames>();
        relay::RelaySettings scripted = settings();
        scripted.lookup = [names](const std::string &name, std::uint16_t port) { return names->lookup(name, port); };
        const auto relay = startRelay(scripted);
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        // Both feature bits and no others, in one byte.
        QCOMPARE(featuresOf(*client), std::optional<std::uint8_t>(std::uint8_t(wire::Feature::Datagrams) | std::uint8_t(wire::Feature::DatagramRefusals)));

        // No more than wait for a name's lookup (8): a name's first datagrams wait for it.
        constexpr int sent = 8;
        QVERIFY(client->send(frameOf(wire::FrameType::OpenAssociation, 1)));
        QVERIFY(client->send(datagramFrames(1, host.toStdString(), echo.port(), sent)));
        std::vector<RelayClient::Received> frames;
        const auto back = datagramsBack(*client, 1, sent, frames);
        QCOMPARE(int(back.size()), sent);
        std::vector<std::string> texts;
        for (const auto &datagram : back) {
            QCOMPARE(datagram.peer.host, std::string("127.0.0.1")); // the source, as an address
            QCOMPARE(datagram.peer.port, echo.port());
            texts.emplace_back(datagram.bytes.begin(), datagram.bytes.end());
        }
        // UDP keeps no order. Sorting as text matches the numbers because they have one digit
        // each; from ten datagrams on, "datagram 10" would come before "datagram 2".
        std::sort(texts.begin(), texts.end());
        for (int i = 0; i < sent; ++i)
            QCOMPARE(texts[std::size_t(i)], "datagram " + std::to_string(i));
    }

    void aDestinationThePolicyRefusesGetsNothing_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("askRefusals");
        QTest::addRow("an address") << QByteArray("127.0.0.1") << false;
        QTest::addRow("a name") << QByteArray("own.test") << false;
        QTest::addRow("an address, refusals asked") << QByteArray("127.0.0.1") << true;
        QTest::addRow("a name, refusals asked") << QByteArray("own.test") << true;
    }

    void aDestinationThePolicyRefusesGetsNothing()
    {
        QFETCH(QByteArray, host);
        QFETCH(bool, askRefusals);
        const auto names = std::make_shared<ScriptedNames>();
        relay::RelaySettings scripted = settings();
        scripted.lookup = [names](const std::string &name, std::uint16_t port) { return names->lookup(name, port); };
        const auto relay = startRelay(scripted);
        QVERIFY(relay);
        // The relay's own address on its own port is off limits whatever the setting; UDP has
        // the port number free. A second echo that is allowed shows when the datagrams went.
        const UdpEcho refused(relay->port());
        const UdpEcho allowed;
        QVERIFY(refused.port() != 0 && allowed.port() != 0);
        const auto client = admitted(*relay);
        QVERIFY(client);
        const std::vector<std::uint8_t> options{std::uint8_t(wire::AssociationOption::ReportRefusals)};
        // The options travel in the payload of the frame that opens the association; an empty
        // payload asks for no notices.
        QVERIFY(client->send(frameOf(wire::FrameType::OpenAssociation, 1, askRefusals ? options : std::vector<std::uint8_t>())));
        // More refused datagrams than the notices a second, all of them held by the name's lookup.
        QVERIFY(client->send(datagramFrames(1, host.toStdString(), refused.port(), 7)));
        QVERIFY(client->send(datagramFrames(1, host.toStdString(), allowed.port(), 1)));
        std::vector<RelayClient::Received> frames;
        // Waits for the echo of the allowed datagram, which was sent last, so the refused ones
        // have had their turn by then. `frames` also holds the refusals that came before it.
        QCOMPARE(datagramsBack(*client, 1, 1, frames).size(), std::size_t(1));
        QCOMPARE(refused.received(), 0);
        QCOMPARE(allowed.received(), 1);
        QStringList refusals; // each names the destination as the client did
        for (const auto &frame : frames) {
            if (const auto destination = wire::decodeTarget(frame.payload); frame.type == wire::FrameType::DatagramRefused && destination)
                refusals << QString::fromStdString(destination->host) + ':' + QString::number(destination->port);
        }
        const QString named = QString::fromUtf8(host) + ':' + QString::number(refused.port());
        // Seven datagrams are refused but five notices come, as the rate of notices is limited.
        // Each repeats the host as the client wrote it, so a name is not replaced by the address
        // found for it.
        QCOMPARE(refusals, askRefusals ? QStringList(5, named) : QStringList());
    }

    void associationsPastTheCapAreRefused()
    {
        const auto relay = startRelay(settings());
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        std::vector<std::uint8_t> opens;
        // Two more than allowed, so the last two ids, and no others, must be closed.
        constexpr auto asked = std::uint32_t(wire::maxAssociations + 2);
        for (std::uint32_t id = 1; id <= asked; ++id) {
            const auto frame = frameOf(wire::FrameType::OpenAssociation, id);
            opens.insert(opens.end(), frame.begin(), frame.end());
        }
        QVERIFY(client->send(opens));
        std::vector<RelayClient::Received> before;
        // The Pong comes after the answers to all the frames sent before it, so `before` is
        // complete and an association missing from it was accepted.
        QVERIFY(roundTrip(*client, &before)); // the link carries on
        std::vector<std::uint32_t> closed;
        for (const auto &frame : before) {
            if (frame.type == wire::FrameType::CloseAssociation) {
                QCOMPARE(frame.payload, std::vector<std::uint8_t>{std::uint8_t(wire::OpenFailure::General)});
                closed.push_back(frame.stream);
            }
        }
        QCOMPARE(closed, (std::vector<std::uint32_t>{asked - 1, asked}));
    }

    void anIdleAssociationEnds()
    {
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        relay::RelaySettings quick = settings();
        quick.datagramIdleLimit = std::chrono::milliseconds(300);
        const auto relay = startRelay(quick);
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        QVERIFY(client->send(frameOf(wire::FrameType::OpenAssociation, 1)));
        QVERIFY(client->send(datagramFrames(1, "127.0.0.1", echo.port(), 1)));
        std::vector<RelayClient::Received> frames;
        // Returns as soon as the one datagram is back, and so leaves the CloseAssociation frame
        // for the loop below.
        QCOMPARE(datagramsBack(*client, 1, 1, frames).size(), std::size_t(1));
        std::optional<RelayClient::Received> end;
        for (QDeadlineTimer deadline(10000); !end && !deadline.hasExpired();) {
            auto frame = client->next(int(deadline.remainingTime()));
            if (!frame)
                break;
            if (frame->type == wire::FrameType::CloseAssociation)
                end = std::move(frame);
        }
        QVERIFY(end);
        QCOMPARE(end->stream, 1u);
        // The reason given is the time limit, which tells this end apart from a refusal.
        QCOMPARE(end->payload, std::vector<std::uint8_t>{std::uint8_t(wire::OpenFailure::TimedOut)});
        // What is sent on the ended association goes nowhere.
        QVERIFY(client->send(datagramFrames(1, "127.0.0.1", echo.port(), 1)));
        // By the time the Pong is here the relay has dealt with the late datagram, so the echo's
        // count of 1 is final and not just early.
        QVERIFY(roundTrip(*client));
        QCOMPARE(echo.received(), 1);
    }

    void aRelayWithoutDatagramsSaysSoAndKeepsTheLink()
    {
        relay::RelaySettings without = settings();
        without.carryDatagrams = false;
        const auto relay = startRelay(without);
        QVERIFY(relay);
        const auto client = admitted(*relay);
        QVERIFY(client);
        // The answer is 0 and not missing: the relay understands the question and has nothing to
        // offer, so a client need not guess from silence.
        QCOMPARE(featuresOf(*client), std::optional<std::uint8_t>(0));
        QVERIFY(client->send(frameOf(wire::FrameType::OpenAssociation, 1)));
        std::vector<RelayClient::Received> before;
        QVERIFY(roundTrip(*client, &before));
        // One frame and no more: the refusal of the association, which ends neither the link nor
        // the exchange of Pings.
        QCOMPARE(before.size(), std::size_t(1));
        QCOMPARE(before.front().type, wire::FrameType::CloseAssociation);
        QCOMPARE(before.front().payload, std::vector<std::uint8_t>{std::uint8_t(wire::OpenFailure::CommandNotSupported)});
        // Uses the number of the refused association for a stream, which shows that the refusal
        // left nothing behind under that id.
        QVERIFY(opened(*client, 1, m_web.port())); // streams go on as ever
    }
};

QTEST_GUILESS_MAIN(TestRelay)
#include "tst_e2e_relay.moc"
