/*
 * Drives a running tunnel service and relay processes over loopback and checks what an
 * application, a rogue client or the user would see. initTestCase starts the web server, the
 * shared relay, the service and a VpnBridge once, and the test functions share them. A typical
 * test signs a configuration with configFor, has startAndSettle bring the tunnel up, then sends
 * traffic through the SOCKS5 or HTTP proxy and compares the answer with the connection count of
 * m_web. Status events collect in m_events, so a test that waits for a new one clears the list
 * first. cleanup stops the tunnel and restores the clock between tests, while tests that need a
 * relay with other options start their own.
 */
#include "TunnelFixture.h"
#include "UdpEcho.h"
#include "support/Await.h"

#include "Delays.h"
#include "DescriptorLimit.h"
#include "TunnelConfig.h"
#include "i18n/Translations.h"
#include "tunnel/VpnBridge.h"

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QTest>

#include <unistd.h>

namespace {

// configFor signs with this pair unless told otherwise. The "wrong key" case keeps the first key
// and replaces the second with 39 letters, the same length as here, so that it is the signature
// that fails and not the shape of the key.
const TunnelConfig::Keys sandboxKeys{QStringLiteral("sAnd-C0de:K3y!for.the#local*relays$38c"),
                                     QStringLiteral("sAnd-S1gn:K3y!for.the#local*relays$39cs")};
const QString device = QStringLiteral("TRKW00112233445566778899aabbccddeeff");
// Stands in the refused-devices file from before the relay's first start. A test that adds another
// device must write this one as well, since setRefusedDevices replaces the whole file.
const QString refusedDevice = QStringLiteral("TRKWdeaddeaddeaddeaddeaddeaddeaddead");
// The curl arguments below spell this port and the next one out as text, so a change here has to
// be made there too.
constexpr quint16 socksPort = 10801;
constexpr quint16 httpPort = 10808;
// Handed to the service on its command line. silentClientsAreClosedAtTheLimit derives its bounds
// from it: held for at least 150 ms, closed within 6000 ms.
constexpr int requestTimeLimitMs = 300;
// Compared byte for byte with all that exchange collects, so a proxy that added a header or a body
// to this reply would fail the test.
constexpr char badGatewayReply[] = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
constexpr char forbiddenReply[] = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// Gives the port in network byte order, as SOCKS5 carries it: 10801 is 0x2a31 and becomes the
// bytes 2a 31.
QByteArray portBytes(quint16 port)
{
    const char bytes[] = {char(port >> 8), char(port & 0xff)};
    // The explicit length matters: the array has no terminator, and a port below 256 starts with a
    // zero byte that would end a C string.
    return QByteArray(bytes, 2);
}

// The fixed seed yields the same body in every run, so a failed transfer can be repeated. The size
// must be a multiple of 4: the generator fills size / 4 words of 32 bits, and bytes left over
// would stay uninitialized.
QByteArray randomBody(qsizetype size)
{
    QByteArray body(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(body.data()), size / 4);
    return body;
}

/** Sends bytes to a local proxy and returns what comes back before it closes (or 3 s pass). */
QByteArray exchange(quint16 port, const QByteArray &bytes)
{
    // These blocking waits do not turn this thread's event loop, so nothing that depends on that
    // loop moves until the function returns. It suits requests that the proxy answers and closes
    // without help from here.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return "not connected";
    socket.write(bytes);
    QByteArray answer;
    QDeadlineTimer deadline(3000);
    // Ends as soon as the proxy closes. If the proxy keeps the connection open, the call takes the
    // full 3 s and returns what has come so far, so an expected answer also implies no more than
    // that wait.
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(deadline.remainingTime())))
            answer += socket.readAll();
    }
    // Bytes that arrived together with the close are still in the socket's buffer after the loop,
    // and this last read picks them up.
    return answer + socket.readAll();
}

/** A connection to the SOCKS5 proxy that has sent `request` (or will, once connected). */
std::unique_ptr<QTcpSocket> socksConnection(const QByteArray &request)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, socksPort);
    // Qt buffers what is written while the connection is still being made and sends it once it
    // stands. The caller therefore has to let the event loop run before it can expect an answer.
    socket->write(request);
    return socket;
}

// True once the TCP handshake succeeds, whatever the listener does afterwards. It says that a port
// is open, not that the proxy would serve this client.
bool acceptsConnections(const QHostAddress &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(2000);
}

} // namespace

/**
 * The tunnel as a user meets it: the real tunnel service and a real relay on loopback, driven
 * through the client's own channel code, with curl as the application.
 */
class TestTunnelEndToEnd : public QObject
{
    Q_OBJECT

    // The bridge words its failures from the catalogue, in English here.
    Translations m_texts{QLocale(QStringLiteral("en_US"))};

private:
    // Declared ahead of the processes and the bridge, and so destroyed after them: the
    // certificates, the refused-devices file and the channel's socket all live in this folder.
    QTemporaryDir m_dir;
    TestCertificates m_certificates;
    LoopbackWebServer m_web{randomBody(4 * 1024 * 1024)};
    ChildProcess m_relay;
    ChildProcess m_service;
    // Changes with every startRelay, so a configuration for the shared relay must be made after
    // the latest start and not kept across a restart.
    quint16 m_relayPort = 0;
    std::unique_ptr<VpnBridge> m_bridge;
    // Filled by the bridge's statusEvent connection from initTestCase. The stop in cleanup can add
    // events too, which is why a test clears the list before it provokes and awaits a change.
    QList<StatusEvent> m_events;

    QString refusedDevicesFile() const { return m_dir.filePath(QStringLiteral("refused-devices")); }

    // Rewrites the file while the relay runs. The relay is started with a recheck interval of 200
    // ms, so a new list takes effect on open tunnels shortly after, without a restart.
    void setRefusedDevices(const QStringList &devices)
    {
        QFile file(refusedDevicesFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(devices.join(u'\n').toUtf8() + '\n');
    }

    QString startRelay()
    {
        // Also used to restart the relay, so the old process goes first.
        m_relay.kill();
        const QString error = startOwnRelay(m_relay, {"--refused-devices", refusedDevicesFile(), "--recheck-ms", "200"});
        // No port is passed to this relay, so its own report tells where it listens. If there is
        // no number to read, the port becomes 0.
        m_relayPort = quint16(m_relay.readyValue().toUInt());
        return error;
    }

    /** Starts `relay` with the sandbox's profile, `options` besides, and `pair` (by default the relay's) as its certificate. */
    QString startOwnRelay(ChildProcess &relay, const QStringList &options = {}, const TestCertificates::KeyPair *pair = nullptr) const
    {
        const TestCertificates::KeyPair &certificate = pair ? *pair : m_certificates.relay;
        // The start is complete when the relay prints the given text, and callers read the port
        // that follows from readyValue. The options come last, after the profile and the
        // certificate that all relays here share.
        return relay.start(QStringLiteral(TARNWICK_RELAY_HOST),
                           QStringList{"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert",
                                       certificate.certificate, "--key", certificate.key}
                               + options,
                           QStringLiteral("listening on"));
    }

    /** Starts `relay` reached through `network`, which stands in for the network and counts the tunnel's links. */
    QString startRelayBehind(LoopbackForwarder &network, ChildProcess &relay, const QStringList &options = {}) const
    {
        // The two ends need each other's port: the forwarder must know where the relay will
        // listen, and the relay must be told the forwarder's port as its public one. Borrowing a
        // free port from the system settles the first before either runs.
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost))
            return QStringLiteral("no free port for the relay");
        const quint16 relayPort = probe.serverPort();
        // Has to be closed before the relay starts, or the relay could not bind the port.
        probe.close();
        if (!network.listen(relayPort))
            return QStringLiteral("the forwarder cannot listen");
        // A tunnel must be configured with network.port() and not with the relay's own port;
        // otherwise it would bypass the forwarder, and cutting or counting links would show
        // nothing.
        return startOwnRelay(relay, QStringList{"--port", QString::number(relayPort), "--public-port", QString::number(network.port())} + options);
    }

    // The signing time comes from Clock, so a test that wants a stale or future signature sets the
    // clock's source before it calls this.
    QString configFor(quint16 relayPort, const QString &deviceId = device, const TunnelConfig::Keys &keys = sandboxKeys) const
    {
        return TunnelConfig::signedFor(QStringLiteral("127.0.0.1"), relayPort, deviceId, keys).toText();
    }

    // The leading :: reaches the free function of the same name; without it this method would find
    // itself.
    StatusEvent startAndSettle(const QString &config) { return ::startAndSettle(*m_bridge, m_events, config); }

    // Looks through the whole list and not just at its end, so a short-lived status is not missed
    // between two looks. The price is that an old event satisfies it as well: clear m_events
    // before the action whose event is awaited.
    bool waitForEvent(VpnStatus status, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (std::any_of(m_events.begin(), m_events.end(), [status](const StatusEvent &e) { return e.status == status; }))
                return true;
            // Turns the event loop, which is what lets the bridge deliver its events into
            // m_events.
            QTest::qWait(5);
        }
        return false;
    }

    QString webUrl() const { return QStringLiteral("http://127.0.0.1:%1/file").arg(m_web.port()); }

private Q_SLOTS:
    // The order follows the dependencies: the certificates and the list of refused devices must
    // exist before the relay starts, and the service needs its environment before its process
    // does.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString certificatesError = m_certificates.create(m_dir.path());
        QVERIFY2(certificatesError.isEmpty(), qPrintable(certificatesError));
        QVERIFY(m_web.listen(QHostAddress::LocalHost));
        setRefusedDevices({refusedDevice});
        const QString relayError = startRelay();
        QVERIFY2(relayError.isEmpty(), qPrintable(relayError));

        const QString socket = m_dir.filePath(QStringLiteral("vpn_plugin"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SSL_CERT_FILE"), m_certificates.caPem); // the relay's CA stands in for the system roots
        // A process takes its environment at the start, so setting it later would leave the
        // service without the test's CA, and it would reject the shared relay's certificate.
        m_service.process().setProcessEnvironment(environment);
        const QString serviceError = m_service.start(QStringLiteral(TARNWICK_TUNNELD),
                                                     {"--socket", socket, "--request-time-limit-ms", QString::number(requestTimeLimitMs)});
        QVERIFY2(serviceError.isEmpty(), qPrintable(serviceError));

        m_bridge = std::make_unique<VpnBridge>(VpnEndpoint{socket, {}}, m_texts);
        connect(m_bridge.get(), &VpnBridge::statusEvent, this, [this](const StatusEvent &event) { m_events.append(event); });
        // The service may not yet listen on its socket when the bridge first asks, so the question
        // is repeated for up to 5 s.
        QDeadlineTimer deadline(5000);
        while (!await(m_bridge->getStatus()).ok() && !deadline.hasExpired())
            QTest::qWait(50);
    }

    // Runs after every data row, also after a failed one. A shifted clock left in place would make
    // later signatures stale, and a tunnel left running would hold both proxy ports, which
    // aPortInUseIsReported needs to be free.
    void cleanup()
    {
        Clock::setSource({});
        await(m_bridge->stop());
    }

    void cleanupTestCase()
    {
        m_bridge.reset();
    }

    // With --socks5-hostname curl leaves the name to the proxy, with --socks5 it resolves it
    // itself. For a plain http URL curl sends the proxy a forwardable request, and -p makes it ask
    // for a CONNECT tunnel instead, so both HTTP paths are covered.
    void fetchesThroughEachProxy_data()
    {
        QTest::addColumn<QStringList>("proxy");
        QTest::addColumn<QString>("host");
        QTest::addRow("socks5, name resolved by the relay") << QStringList{"--socks5-hostname", "127.0.0.1:10801"} << "localhost";
        QTest::addRow("socks5, address") << QStringList{"--socks5", "127.0.0.1:10801"} << "127.0.0.1";
        QTest::addRow("http, request forwarded") << QStringList{"-x", "http://127.0.0.1:10808"} << "127.0.0.1";
        QTest::addRow("http, CONNECT tunnel") << QStringList{"-p", "-x", "http://127.0.0.1:10808"} << "localhost";
    }

    void fetchesThroughEachProxy()
    {
        QFETCH(QStringList, proxy);
        QFETCH(QString, host);
        const StatusEvent settled = startAndSettle(configFor(m_relayPort));
        QCOMPARE(settled.status, VpnStatus::Connected);
        QCOMPARE(settled.error, std::nullopt);

        const int before = m_web.connections();
        const auto result = runCurl(proxy + QStringList{QStringLiteral("http://%1:%2/file?x=1").arg(host).arg(m_web.port())});
        QCOMPARE(result.exitCode, 0);
        // The sizes are compared first because their mismatch prints two numbers. The contents go
        // through a plain QVERIFY, since there is no use in printing 4 MiB of random bytes.
        QCOMPARE(result.body.size(), m_web.body().size());
        QVERIFY(result.body == m_web.body());
        QCOMPARE(m_web.connections(), before + 1);

        const QByteArray request = m_web.requests().last();
        QVERIFY2(request.startsWith("GET /file?x=1 HTTP/1.1\r\n"), request.constData());
        QVERIFY2(!request.contains("Proxy-Connection"), request.constData());

        const auto status = await(m_bridge->getStatus());
        QVERIFY(status.ok());
        QCOMPARE(status->status, VpnStatus::Connected);
    }

    // Eight curl processes run at the same time, the four odd ones over SOCKS5 and the four even
    // ones over HTTP, so both proxies share the tunnel while it is loaded.
    void carriesManyConnectionsAtOnce()
    {
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        std::vector<std::unique_ptr<QProcess>> fetches;
        for (int i = 0; i < 8; ++i) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("curl"), {"-sS", "--max-time", "20", "-o", "/dev/null", "-w", "%{size_download}",
                                                    i % 2 ? "--socks5-hostname" : "-x", i % 2 ? "127.0.0.1:10801" : "http://127.0.0.1:10808", webUrl()});
            fetches.push_back(std::move(process));
        }
        for (auto &process : fetches) {
            // Longer than curl's own limit of 20 s, so a stuck transfer ends with curl's error
            // code rather than with this deadline. The body goes to /dev/null and curl prints its
            // size, which must be 4194304.
            QDeadlineTimer deadline(30000);
            while (process->state() != QProcess::NotRunning && !deadline.hasExpired())
                QTest::qWait(5);
            QCOMPARE(process->exitCode(), 0);
            QCOMPARE(process->readAllStandardOutput().toLongLong(), m_web.body().size());
        }
    }

    void connectionsPastOneLinksCapTakeFurtherLinks()
    {
        ChildProcess relay;
        LoopbackForwarder network;
        const QString error = startRelayBehind(network, relay);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(startAndSettle(configFor(network.port())).status, VpnStatus::Connected);
        // More connections than one link carries, opened in bursts as applications do.
        constexpr int connections = 1300;
        // 1300 connections in bursts of 100 make 13 rounds. The total has to stay a multiple of
        // the burst, or the loop would open more than the count checked at the end.
        constexpr int burst = 100;
        QTcpServer target;
        std::vector<std::unique_ptr<QTcpSocket>> targetSides;
        // One signal may stand for several waiting connections, hence the loop. The sockets are
        // children of the server but owned by targetSides, which is declared after it and so
        // deletes them before the server could.
        connect(&target, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *socket = target.nextPendingConnection())
                targetSides.emplace_back(socket);
        });
        target.setListenBacklogSize(burst); // the relay connects a burst at once
        QVERIFY(target.listen(QHostAddress::LocalHost));
        // Both ends of each connection are in this process, which makes 2600 sockets before the
        // listeners and the forwarder's links are counted. The usual soft limit of 1024
        // descriptors would stop the test early.
        raiseDescriptorLimit(8192);

        // Greeting and request go out together, without waiting for the method reply: 05 01 00
        // offers no authentication, 05 01 00 01 asks to connect to an IPv4 address. The spaces are
        // ignored by fromHex.
        const QByteArray request = QByteArray::fromHex("050100 050100017f000001") + portBytes(target.serverPort());
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int first = 0; first < connections; first += burst) {
            for (int i = 0; i < burst; ++i)
                held.push_back(socksConnection(request));
            // Looks at the newest burst alone, as earlier ones have passed. A complete answer is
            // 12 bytes: 2 for the chosen method and 10 for the reply with an IPv4 address.
            const auto answered = [&] {
                return std::all_of(held.begin() + first, held.end(), [](const auto &socket) { return socket->bytesAvailable() >= 12; });
            };
            QTRY_VERIFY_WITH_TIMEOUT(answered(), 10000);
        }
        for (const auto &socket : held)
            QCOMPARE(socket->read(6).toHex(), QByteArray("050005000001")); // no auth; succeeded, IPv4
        // Having an answer for each request is not enough: the target must have received as many
        // connections as were opened.
        QTRY_COMPARE_WITH_TIMEOUT(int(targetSides.size()), connections, 5000);
        // The forwarder counts the links made so far: one would mean that the cap was not applied,
        // three that a link was opened without need. A different cap in the service may call for
        // another number of connections here.
        QCOMPARE(network.connections(), 2);

        // Once they are gone, the next connection finds room to spare and the idle link goes.
        held.clear();
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(targetSides.begin(), targetSides.end(), [](const auto &socket) { return socket->state() == QAbstractSocket::UnconnectedState; }), 10000);
        QTest::qWait(200); // the service hears the streams' ends
        const auto next = socksConnection(request);
        QTRY_COMPARE_WITH_TIMEOUT(next->bytesAvailable(), 12, 5000);
        // The idle link is expected to go after the new connection has found room on the other.
        // This asks for links still open, unlike connections() above, which does not go down when
        // a link closes.
        QTRY_COMPARE_WITH_TIMEOUT(network.openConnections(), 1, 5000);
    }

    void aReaderThatFallsBehindGetsEveryByte()
    {
        // The body is eight windows long and the application takes nothing for a while: the
        // service must keep what its socket does not take, in order, and the relay must wait
        // for the window instead of dropping or overrunning it.
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        QTcpSocket socket;
        socket.setReadBufferSize(16 * 1024); // Qt reads no further ahead, so the kernel's buffers fill
        socket.connectToHost(QHostAddress::LocalHost, socksPort);
        QVERIFY(socket.waitForConnected(3000));
        // Set after the connection stands, because the option applies to a descriptor that must
        // exist. A small kernel buffer makes the back-pressure reach the service sooner.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 16 * 1024);
        const quint16 port = m_web.port();
        const char portBytes[] = {char(port >> 8), char(port & 0xff)};
        socket.write(QByteArray::fromHex("050100 050100017f000001") + QByteArray(portBytes, 2)
                     + "GET /file HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        // Half a second in which the application reads nothing, while the event loop keeps turning
        // so that the other side can go on sending into the full buffers.
        QTest::qWait(500);

        QByteArray received;
        QDeadlineTimer deadline(20000);
        // Runs until the proxy closes the connection, so the size check below sees the end of the
        // stream and would notice surplus bytes as well as lost ones.
        while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            received += socket.readAll();
            QTest::qWait(1);
        }
        received += socket.readAll();
        QVERIFY2(received.startsWith(QByteArray::fromHex("0500 05000001")), received.left(40).toHex().constData());
        const qsizetype bodyAt = received.indexOf("\r\n\r\n") + 4;
        // When the blank line is missing, indexOf gives -1 and bodyAt becomes 3, which this check
        // catches before the body is compared.
        QVERIFY(bodyAt > 4);
        QCOMPARE(received.size() - bodyAt, m_web.body().size());
        QVERIFY(received.mid(bodyAt) == m_web.body());
    }

    // The fault selects the branch that builds the configuration, and the error is matched as a
    // beginning. Where it holds %1, the test fills in the port of the relay it starts; the row for
    // the closed port stops before the number, which is not known until the test runs.
    void refusalsEndTheTunnelWithAClearError_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addRow("signed with another key") << "wrong key" << "Server refused this device: the configuration's signature is not valid";
        QTest::addRow("code for another server") << "wrong server" << "Server refused this device: the configuration's signature is not valid";
        QTest::addRow("signed 200 s ago") << "stale" << "Server refused this device: the configuration has expired";
        QTest::addRow("signed 200 s ahead") << "future" << "Server refused this device: the configuration has expired";
        QTest::addRow("device without subscription") << "refused device" << "Server refused this device: no active subscription";
        QTest::addRow("nobody listens") << "closed port" << "Cannot reach server 127.0.0.1:";
        QTest::addRow("certificate from an unknown CA") << "stranger" << "Cannot reach server 127.0.0.1:%1: its certificate is not trusted";
        QTest::addRow("certificate for another address") << "wrong-name" << "Cannot reach server 127.0.0.1:%1: its certificate is not trusted";
    }

    void refusalsEndTheTunnelWithAClearError()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QString config;
        ChildProcess otherRelay;
        if (fault == "wrong key") {
            config = configFor(m_relayPort, device, {sandboxKeys.codeKey, QString(39, u'k')});
        } else if (fault == "wrong server") {
            TunnelConfig other = TunnelConfig::signedFor(QStringLiteral("127.0.0.2"), m_relayPort, device, sandboxKeys);
            other.remoteIp = QStringLiteral("127.0.0.1");
            config = other.toText();
        } else if (fault == "stale" || fault == "future") {
            // A shift of 200000 ms is 200 s in either direction. It must be in place before
            // configFor signs, and cleanup removes it again.
            const qint64 shift = fault == "stale" ? -200000 : 200000;
            Clock::setSource([shift] { return QDateTime::currentMSecsSinceEpoch() + shift; });
            config = configFor(m_relayPort);
        } else if (fault == "refused device") {
            config = configFor(m_relayPort, refusedDevice);
        } else if (fault == "stranger" || fault == "wrong-name") {
            const auto &pair = fault == "stranger" ? m_certificates.stranger : m_certificates.wrongName;
            const QString started = startOwnRelay(otherRelay, {}, &pair);
            QVERIFY2(started.isEmpty(), qPrintable(started));
            const quint16 port = quint16(otherRelay.readyValue().toUInt());
            error = error.arg(port);
            config = configFor(port);
        } else {
            // Listening and closing at once finds a port on which nobody answers, without relying
            // on a fixed number that could be in use.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            const quint16 freePort = probe.serverPort();
            probe.close();
            config = configFor(freePort);
        }
        const int before = m_web.connections();
        const StatusEvent settled = startAndSettle(config);
        QCOMPARE(settled.status, VpnStatus::Disconnected);
        // The error is optional, so its presence is tested before it is read; a disconnect without
        // a reason fails here with "(none)".
        QVERIFY2(settled.error && settled.error->startsWith(error), qPrintable(settled.error.value_or("(none)")));
        const auto status = await(m_bridge->getStatus());
        QVERIFY(status.ok());
        // A client that asks later must get the same status and error as the one that saw the
        // event.
        QCOMPARE(status.value(), settled);
        // A refused tunnel leaves nothing open and carried nothing.
        QVERIFY(!acceptsConnections(QHostAddress::LocalHost, socksPort));
        QVERIFY(!acceptsConnections(QHostAddress::LocalHost, httpPort));
        QCOMPARE(m_web.connections(), before);
    }

    void startRefusesAConfigurationItCannotRead()
    {
        QString config = configFor(m_relayPort);
        // Turns the nine lines into ten. The replacement depends on that exact line in the text of
        // TunnelConfig: if it were worded differently there, nothing would be inserted and the
        // configuration would stay valid.
        config.replace(QStringLiteral("smart_proxy: false\n"), QStringLiteral("smart_proxy: false\nextra: \"1\"\n"));
        m_events.clear();
        const auto started = await(m_bridge->start(config));
        QVERIFY(started.refusedByService);
        QCOMPARE(started.error, QStringLiteral("Invalid tunnel configuration: expected 9 lines, found 10"));
        // A configuration that cannot be parsed is refused before a tunnel exists, so no status
        // changes. A port in use, in the next test, does produce an event.
        QVERIFY(m_events.isEmpty());
    }

    void aPortInUseIsReported()
    {
        QTcpServer squatter;
        // Takes one of the two ports from the service. The start must then fail as a whole: the
        // same text comes as the answer and as an event, and the HTTP port, although free, must
        // not be left open.
        QVERIFY(squatter.listen(QHostAddress::LocalHost, socksPort));
        m_events.clear();
        const auto started = await(m_bridge->start(configFor(m_relayPort)));
        QVERIFY(started.refusedByService);
        QCOMPARE(started.error, QStringLiteral("Port 10801 is already in use"));
        QVERIFY(waitForEvent(VpnStatus::Disconnected));
        QCOMPARE(m_events.last().error, QStringLiteral("Port 10801 is already in use"));
        QVERIFY(!acceptsConnections(QHostAddress::LocalHost, httpPort));
    }

    void requestsThatAreNotForAProxyGet400AndOpenNothing_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addRow("browser asking the proxy itself") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:10808\r\n\r\n");
        QTest::addRow("origin form for a foreign host") << QByteArray("GET /file HTTP/1.1\r\nHost: example.com\r\n\r\n");
        QTest::addRow("https URI without CONNECT") << QByteArray("GET https://127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QTest::addRow("URI with user name") << QByteArray("GET http://user@127.0.0.1/ HTTP/1.1\r\n\r\n");
        QTest::addRow("CONNECT without port") << QByteArray("CONNECT 127.0.0.1 HTTP/1.1\r\n\r\n");
        // The proper blank line at the end completes the head in any case, so the 400 has to come
        // from the bare line feeds and not from a head that never ends.
        QTest::addRow("bare line feeds") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\nHost: a\n\n\r\n\r\n");
        // 17000 bytes of one header value exceed the limit of 16384 on their own.
        QTest::addRow("head over 16 KiB") << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\nX: " + QByteArray(17000, 'a') + "\r\n\r\n");
    }

    void requestsThatAreNotForAProxyGet400AndOpenNothing()
    {
        QFETCH(QByteArray, request);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        const int before = m_web.connections();
        const QByteArray answer = exchange(httpPort, request);
        QVERIFY2(answer.startsWith("HTTP/1.1 400 Bad Request\r\n"), answer.left(200).constData());
        // Gives a connection that was opened by mistake the time to show up before the count is
        // compared.
        QTest::qWait(50);
        QCOMPARE(m_web.connections(), before);
    }

    void socksRequestsBeyondConnectAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");
        // The greeting offers no authentication and 05 00 accepts it, so rows built on these two
        // fail at the request that follows. The second byte of the last reply tells why: 07 for an
        // unknown command, 08 for the address type, 04 for a host that cannot be reached.
        const QByteArray hello = QByteArray::fromHex("050100");
        const QByteArray chosen = QByteArray::fromHex("0500");
        QTest::addRow("only user/password offered") << QByteArray::fromHex("050102") << QByteArray::fromHex("05ff");
        QTest::addRow("BIND") << hello + QByteArray::fromHex("050200017f0000010050") << chosen + QByteArray::fromHex("05070001000000000000");
        QTest::addRow("unknown address type") << hello + QByteArray::fromHex("050100097f0000010050") << chosen + QByteArray::fromHex("05080001000000000000");
        // The literal is split because \x03 followed directly by the letter a would be read as one
        // longer hex number. The 3 is the length of the name "a b".
        QTest::addRow("name with a space") << hello + QByteArray::fromHex("05010003") + "\x03" "a b" + QByteArray::fromHex("0050")
                                           << chosen + QByteArray::fromHex("05040001000000000000");
        QTest::addRow("SOCKS4") << QByteArray::fromHex("040100507f00000100") << QByteArray::fromHex("05ff");
    }

    void socksRequestsBeyondConnectAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        const int before = m_web.connections();
        // Compared as hex so that a failure prints readable bytes.
        QCOMPARE(exchange(socksPort, bytes).toHex(), answer.toHex());
        QCOMPARE(m_web.connections(), before);
    }

    // A target that refuses is the target's failure, not the tunnel's: SOCKS5 answers with code 5,
    // connection refused, both HTTP forms answer 502, and the status must stay Connected.
    void unreachableTargetsGetTheProxysFailureReply_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");
        // Nothing listens on port 1 of the loopback address.
        QTest::addRow("socks5") << socksPort << QByteArray::fromHex("050100050100017f0000010001") << QByteArray::fromHex("050005050001000000000000");
        QTest::addRow("http forward") << httpPort << QByteArray("GET http://127.0.0.1:1/ HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n")
                                      << QByteArray(badGatewayReply);
        QTest::addRow("http CONNECT") << httpPort << QByteArray("CONNECT 127.0.0.1:1 HTTP/1.1\r\n\r\n") << QByteArray(badGatewayReply);
    }

    void unreachableTargetsGetTheProxysFailureReply()
    {
        QFETCH(quint16, port);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        QCOMPARE(exchange(port, bytes), answer);
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void otherUsersAreClosedOutOfTheProxies_data()
    {
        QTest::addColumn<QStringList>("proxy");
        QTest::addRow("socks5") << QStringList{"--socks5-hostname", "127.0.0.1:10801"};
        QTest::addRow("http, request forwarded") << QStringList{"-x", "http://127.0.0.1:10808"};
        QTest::addRow("http, CONNECT tunnel") << QStringList{"-p", "-x", "http://127.0.0.1:10808"};
    }

    void otherUsersAreClosedOutOfTheProxies()
    {
        QFETCH(QStringList, proxy);
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        const int before = m_web.connections();
        // Runs curl as another account on the same machine, which can reach the loopback ports
        // like anyone else. The empty body shows that it does not get an error page from the proxy
        // either.
        const auto stranger = runCurl(proxy + QStringList{webUrl()}, QStringLiteral("nobody"));
        QVERIFY(stranger.exitCode != 0);
        QVERIFY(stranger.body.isEmpty());
        QCOMPARE(m_web.connections(), before);
        // The service's own user still gets through, and the tunnel stays up.
        QCOMPARE(runCurl(proxy + QStringList{webUrl()}).body.size(), m_web.body().size());
        QCOMPARE(m_web.connections(), before + 1);
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void targetsTheRelayDoesNotAllowGetNotAllowed_data()
    {
        QTest::addColumn<bool>("privateTargetsDenied");
        QTest::addColumn<quint16>("proxyPort");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("answer");
        // Data functions run after initTestCase, so the web server and the shared relay already
        // have their ports here.
        const QByteArray web = portBytes(m_web.port());
        const QByteArray socksNotAllowed = QByteArray::fromHex("0500 05020001000000000000");
        QTest::addRow("socks5, a name of the relay's machine") << true << socksPort
                                                             << QByteArray::fromHex("050100 05010003") + "\x09" "localhost" + web << socksNotAllowed;
        QTest::addRow("socks5, IPv4-mapped loopback") << true << socksPort
                                                    << QByteArray::fromHex("050100 05010004 00000000000000000000ffff7f000001") + web
                                                    << socksNotAllowed;
        QTest::addRow("http forward, loopback address") << true << httpPort
                                                      << "GET http://127.0.0.1:" + QByteArray::number(m_web.port()) + "/ HTTP/1.1\r\nHost: a\r\n\r\n"
                                                      << QByteArray(forbiddenReply);
        QTest::addRow("http CONNECT, IPv6 loopback") << true << httpPort
                                                   << "CONNECT [::1]:" + QByteArray::number(m_web.port()) + " HTTP/1.1\r\n\r\n"
                                                   << QByteArray(forbiddenReply);
        // Uses the shared relay, which permits loopback targets, so the refusal can come from
        // nothing but the port being the relay's own.
        QTest::addRow("socks5, the relay's own port, private targets allowed")
            << false << socksPort << QByteArray::fromHex("050100 050100017f000001") + portBytes(m_relayPort) << socksNotAllowed;
    }

    void targetsTheRelayDoesNotAllowGetNotAllowed()
    {
        QFETCH(bool, privateTargetsDenied);
        QFETCH(quint16, proxyPort);
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, answer);
        ChildProcess strictRelay;
        quint16 relayPort = m_relayPort;
        // The stricter rule goes to a relay of its own, because the shared one must keep serving
        // m_web on loopback for the other tests.
        if (privateTargetsDenied) {
            const QString error = startOwnRelay(strictRelay, {"--private-targets", "deny"});
            QVERIFY2(error.isEmpty(), qPrintable(error));
            relayPort = quint16(strictRelay.readyValue().toUInt());
        }
        QCOMPARE(startAndSettle(configFor(relayPort)).status, VpnStatus::Connected);
        const int before = m_web.connections();
        QCOMPARE(exchange(proxyPort, bytes), answer);
        QCOMPARE(m_web.connections(), before);
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }


    void socksUdpDatagramsComeBackThroughTheTunnel_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addRow("the service's own user") << QString() << QStringLiteral("127.0.0.1");
        QTest::addRow("another user: refused") << QStringLiteral("nobody") << QStringLiteral("127.0.0.1");
    }

    void socksUdpDatagramsComeBackThroughTheTunnel()
    {
        QFETCH(QString, user);
        QFETCH(QString, host);
        if (!user.isEmpty() && geteuid() != 0)
            QSKIP("acting as another user needs root");
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        constexpr int sent = 50;
        // The client prints how many datagrams came back. Comparing that with the echo's own count
        // tells a loss on the way out from one on the way back.
        const RunResult result = runSocksUdpClient(socksPort, "echo", {host, QString::number(echo.port()), QString::number(sent), "1200", "2"}, user);
        if (user.isEmpty()) {
            QVERIFY2(result.ok(), result.output.constData());
            QCOMPARE(result.output.trimmed().toInt(), sent);
            QCOMPARE(echo.received(), sent);
        } else {
            QCOMPARE(result.exitCode, 2); // the proxy closed its control connection
            // The other user's exit code shows that the client was turned away, and the zero here
            // shows that no datagram slipped through before that.
            QCOMPARE(echo.received(), 0);
        }
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void anotherUsersDatagramsOnAnAssociationGetNowhere()
    {
        if (geteuid() != 0)
            QSKIP("acting as another user needs root");
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        // This user's association, which names no client port: the first datagram's would be taken.
        QTcpSocket control;
        control.connectToHost(QHostAddress::LocalHost, socksPort);
        // After the greeting comes command 3, UDP ASSOCIATE, with address and port zero. The
        // control socket has to stay open to the end of the test, since the association lasts no
        // longer than this connection.
        control.write(QByteArray::fromHex("050100 050300010000000000 00"));
        QTRY_VERIFY_WITH_TIMEOUT(control.bytesAvailable() >= 12, 5000);
        const QByteArray reply = control.readAll();
        QCOMPARE(reply.left(4).toHex(), QByteArray("05000500"));
        // The method reply takes bytes 0 and 1, the reply header 2 to 5 and the IPv4 address 6 to
        // 9, which leaves the port in 10 and 11. The casts keep a byte of 0x80 or more from being
        // extended as a negative char.
        const quint16 relayPort = quint16((quint8(reply[10]) << 8) | quint8(reply[11]));
        // Ten bytes precede the payload of a SOCKS5 datagram: two reserved, a zero fragment
        // number, the address type, four of address and two of port.
        const QByteArray header = QByteArray::fromHex("000000 01 7f000001") + portBytes(echo.port());

        // Another user's datagram comes first from the same address: it is dropped and takes nothing.
        const QString send = QStringLiteral("import socket, sys\n"
                                            "socket.socket(socket.AF_INET, socket.SOCK_DGRAM).sendto(bytes.fromhex(sys.argv[1]), ('127.0.0.1', int(sys.argv[2])))\n");
        const RunResult stranger = runCommand({"runuser", "-u", "nobody", "--", "/usr/bin/python3", "-c", send, QString::fromLatin1((header + "stranger").toHex()),
                                               QString::number(relayPort)});
        QVERIFY2(stranger.ok(), stranger.output.constData());
        // Absence can only be shown by waiting: a datagram that was forwarded by mistake would
        // reach the echo in this time.
        QTest::qWait(300);
        QCOMPARE(echo.received(), 0);

        QUdpSocket own;
        // Comes from a port the service has not seen yet. Had the stranger's datagram claimed the
        // association, this one would be dropped and the echo would stay at 0.
        QCOMPARE(own.writeDatagram(header + "own", QHostAddress::LocalHost, relayPort), header.size() + 3);
        QTRY_COMPARE_WITH_TIMEOUT(echo.received(), 1, 5000);
    }

    void socksUdpToATargetTheRelayRefusesGetsNothing()
    {
        ChildProcess strictRelay;
        const QString error = startOwnRelay(strictRelay, {"--private-targets", "deny"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        QCOMPARE(startAndSettle(configFor(quint16(strictRelay.readyValue().toUInt()))).status, VpnStatus::Connected);
        const RunResult result = runSocksUdpClient(socksPort, "echo", {"127.0.0.1", QString::number(echo.port()), "3", "100", "0.5"});
        QVERIFY2(result.ok(), result.output.constData());
        // UDP has no refusal to send back, so the client ends normally with no replies, and the
        // tunnel stays up.
        QCOMPARE(result.output.trimmed().toInt(), 0);
        QCOMPARE(echo.received(), 0);
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void aRelayWithoutUdpRefusesTheAssociationAndKeepsTheStreams()
    {
        ChildProcess tcpOnlyRelay;
        // This relay does not carry datagrams at all, so the proxy can say so when the association
        // is asked for, unlike a single refused target. TCP through the same tunnel must go on
        // working.
        const QString error = startOwnRelay(tcpOnlyRelay, {"--datagrams", "refuse"});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        QCOMPARE(startAndSettle(configFor(quint16(tcpOnlyRelay.readyValue().toUInt()))).status, VpnStatus::Connected);
        const RunResult result = runSocksUdpClient(socksPort, "echo", {"127.0.0.1", QString::number(echo.port()), "1", "100", "0.5"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.output.contains("Command not supported"), result.output.constData());
        QCOMPARE(echo.received(), 0);
        QCOMPARE(runCurl({"--socks5-hostname", "127.0.0.1:10801", webUrl()}).body.size(), m_web.body().size());
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void aDatagramFloodDoesNotGrowTheServiceOrTheRelay()
    {
        const UdpEcho echo;
        QVERIFY(echo.port() != 0);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        const QStringList flood{"127.0.0.1", QString::number(echo.port()), "3000", "60000"};
        // A first flood warms the allocators and buffers up; the second must cost nothing more.
        QVERIFY(runSocksUdpClient(socksPort, "flood", flood).ok());
        const qint64 serviceBefore = residentKiB(m_service.process().processId());
        const qint64 relayBefore = residentKiB(m_relay.process().processId());
        // A reading of zero would mean that the process could not be measured, and the growth
        // computed from it would be worthless.
        QVERIFY(serviceBefore > 0 && relayBefore > 0);
        for (int round = 0; round < 3; ++round)
            QVERIFY(runSocksUdpClient(socksPort, "flood", flood).ok());
        const qint64 serviceGrowth = residentKiB(m_service.process().processId()) - serviceBefore;
        const qint64 relayGrowth = residentKiB(m_relay.process().processId()) - relayBefore;
        qInfo("three floods of 3000 datagrams of 60000 bytes: %d reached the echo; the service grew %lld KiB, the relay %lld KiB", echo.received(),
              serviceGrowth, relayGrowth);
        QVERIFY(echo.received() > 0); // the floods went through the tunnel, as far as it carried them
        // Each flood is 180 MB; a queue without bound would keep a good part of it.
        QVERIFY2(serviceGrowth < 16 * 1024, qPrintable(QString::number(serviceGrowth)));
        // The three measured floods offer 540 MB in all, so 16 MiB leaves room for noise in the
        // allocator but none for a queue that keeps what it cannot send.
        QVERIFY2(relayGrowth < 16 * 1024, qPrintable(QString::number(relayGrowth)));
        QCOMPARE(m_events.last().status, VpnStatus::Connected);
    }

    void proxiesListenOnlyOnLoopback()
    {
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        for (const quint16 port : {socksPort, httpPort}) {
            QVERIFY(acceptsConnections(QHostAddress::LocalHost, port));
            QVERIFY(!acceptsConnections(QHostAddress(QStringLiteral("127.0.0.2")), port));
        }
    }

    void silentClientsAreClosedAtTheLimit_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("socks5, nothing sent") << socksPort << QByteArray();
        QTest::addRow("socks5, greeting only") << socksPort << QByteArray::fromHex("050100");
        QTest::addRow("http, nothing sent") << httpPort << QByteArray();
        // The blank line that ends the head is missing, so the request never becomes complete
        // although bytes have arrived.
        QTest::addRow("http, half a head") << httpPort << QByteArray("GET http://127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }

    void silentClientsAreClosedAtTheLimit()
    {
        QFETCH(quint16, port);
        QFETCH(QByteArray, bytes);
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(socket.waitForConnected(2000));
        socket.write(bytes);
        QElapsedTimer held;
        held.start();
        // Twenty times the limit, 6 s, leaves room for a slow machine. The lower bound of 150 ms
        // shows that the client was given time and not dropped at once.
        QVERIFY(socket.waitForDisconnected(20 * requestTimeLimitMs));
        QVERIFY(held.elapsed() >= requestTimeLimitMs / 2);
    }

    void stopClosesTheProxiesAndTheirConnections()
    {
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        QTcpSocket open;
        open.connectToHost(QHostAddress::LocalHost, httpPort);
        QVERIFY(open.waitForConnected(2000));
        open.write("CONNECT 127.0.0.1:" + QByteArray::number(m_web.port()) + " HTTP/1.1\r\n\r\n");
        QVERIFY(open.waitForReadyRead(5000));
        QVERIFY(open.readAll().startsWith("HTTP/1.1 200"));

        // Every connected client hears of the change, not only the one that asked.
        VpnBridge onlooker(VpnEndpoint{m_dir.filePath(QStringLiteral("vpn_plugin")), {}}, m_texts);
        // An answer proves that the second bridge is connected to the service. Without this step
        // the stop could come first and the onlooker would miss the event.
        QVERIFY(await(onlooker.getStatus()).ok());
        QList<StatusEvent> seenByOnlooker;
        connect(&onlooker, &VpnBridge::statusEvent, this, [&seenByOnlooker](const StatusEvent &event) { seenByOnlooker.append(event); });

        m_events.clear();
        QVERIFY(await(m_bridge->stop()).ok());
        QVERIFY(waitForEvent(VpnStatus::Disconnected));
        QCOMPARE(m_events.last().error, std::nullopt);
        // Exactly one event, and without an error: a stop that was asked for is not a failure.
        const QList<StatusEvent> expected{StatusEvent{VpnStatus::Disconnected, std::nullopt}};
        QTRY_COMPARE(seenByOnlooker, expected);
        // waitForDisconnected returns false on a socket that is already closed, so the state is
        // asked first.
        QVERIFY(open.state() == QAbstractSocket::UnconnectedState || open.waitForDisconnected(3000));
        QVERIFY(!acceptsConnections(QHostAddress::LocalHost, socksPort));
    }

    void aNewStartReplacesTheRunningTunnel()
    {
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        const StatusEvent again = startAndSettle(configFor(m_relayPort));
        QCOMPARE(again.status, VpnStatus::Connected);
        // The replaced tunnel must not announce its own end: what comes first is Connecting, so
        // the user does not see a disconnect that nobody asked for.
        QCOMPARE(m_events.first().status, VpnStatus::Connecting);
        QCOMPARE(runCurl({"--socks5-hostname", "127.0.0.1:10801", webUrl()}).body.size(), m_web.body().size());
    }

    void theTunnelEndsWhenTheSubscriptionDoes()
    {
        const QString subscriber = QStringLiteral("TRKW0000000000000000000000000000beef");
        QCOMPARE(startAndSettle(configFor(m_relayPort, subscriber)).status, VpnStatus::Connected);
        m_events.clear();
        // The device was accepted when the tunnel started, so the relay has to find the change
        // when it rechecks. The wording differs from a refusal at the start: the subscription "has
        // ended" instead of there being none.
        setRefusedDevices({refusedDevice, subscriber});
        const bool ended = waitForEvent(VpnStatus::Disconnected);
        // Restored before the result is checked, because a failing QVERIFY leaves the function at
        // once and the changed list would stay for the tests that follow.
        setRefusedDevices({refusedDevice});
        QVERIFY(ended);
        QCOMPARE(m_events.last().error, QStringLiteral("Server refused this device: the subscription has ended"));
    }

    void aDroppedLinkResumesUnderTheSessionWithoutANewConfiguration()
    {
        // A relay reached through a forwarder that plays the network, with a 1 s clock window:
        // after the cut the configuration's signature is stale, so only the session can resume.
        ChildProcess strictRelay;
        LoopbackForwarder network;
        const QString error = startRelayBehind(network, strictRelay, {"--max-clock-skew-s", "1"});
        QVERIFY2(error.isEmpty(), qPrintable(error));

        QCOMPARE(startAndSettle(configFor(network.port())).status, VpnStatus::Connected);
        // After 2.5 s the signature is well outside the relay's window of 1 s, so a link that is
        // set up anew with the old configuration would be refused.
        QTest::qWait(2500);
        m_events.clear();
        network.cutAll();
        // One link from the start and one after the cut. Waiting for the second before fetching
        // makes sure that the transfer runs over the resumed link.
        QTRY_COMPARE_WITH_TIMEOUT(network.connections(), 2, 5000);
        const auto result = runCurl({"--socks5-hostname", "127.0.0.1:10801", webUrl()});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.body.size(), m_web.body().size());
        QVERIFY(m_events.isEmpty()); // the user saw no interruption
    }

    void badChannelClientsAreDroppedAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("not JSON") << QByteArray("{nonsense\n");
        QTest::addRow("over 64 KiB without a line feed") << QByteArray(70 * 1024, 'x');
    }

    void badChannelClientsAreDroppedAlone()
    {
        QFETCH(QByteArray, bytes);
        QLocalSocket rogue;
        rogue.connectToServer(m_dir.filePath(QStringLiteral("vpn_plugin")));
        QVERIFY(rogue.waitForConnected(2000));
        rogue.write(bytes);
        QVERIFY(rogue.waitForDisconnected(3000));
        // The bridge has a connection of its own to the service, and it must still be answered
        // after the rogue one was closed.
        QVERIFY(await(m_bridge->getStatus()).ok());
    }

    void theChannelBelongsToTheFirstServiceAndOutlivesAKilledOne()
    {
        // A second service on the live channel leaves it alone and says why.
        QProcess second;
        second.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", m_dir.filePath(QStringLiteral("vpn_plugin"))});
        QVERIFY(second.waitForFinished(5000));
        // The second service must neither wait nor take over: it ends with code 1 while the first
        // goes on answering the bridge.
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(QString::fromLocal8Bit(second.readAllStandardError()).contains("already running"));
        QVERIFY(await(m_bridge->getStatus()).ok());

        // The socket file of a killed service is taken over by the next one.
        const QString socket = m_dir.filePath(QStringLiteral("other_channel"));
        // The first round leaves a socket file behind, and the second has to start on that same
        // path. The check at the end of the round confirms that the file really outlives the
        // killed process.
        for (int round = 0; round < 2; ++round) {
            ChildProcess service;
            QVERIFY(service.start(QStringLiteral(TARNWICK_TUNNELD), {"--socket", socket}).isEmpty());
            VpnBridge bridge(VpnEndpoint{socket, {}}, m_texts);
            QDeadlineTimer deadline(5000);
            bool answered = false;
            // The assignment inside the condition is intended: it keeps the last answer for the
            // check after the loop.
            while (!(answered = await(bridge.getStatus()).ok()) && !deadline.hasExpired())
                QTest::qWait(50);
            QVERIFY(answered);
            // Full rights for the owner and none for group or others. Qt reports the rights of the
            // current user separately, and as that user owns the socket, both sets appear.
            QVERIFY(QFileInfo(socket).permissions() == (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
            service.kill();
            QVERIFY(QFileInfo::exists(socket));
        }
    }

    void aRelayKilledMidTransferEndsTheTunnel()
    {
        QCOMPARE(startAndSettle(configFor(m_relayPort)).status, VpnStatus::Connected);
        QProcess slowFetch;
        slowFetch.start(QStringLiteral("curl"), {"-sS", "--max-time", "20", "-o", "/dev/null", "--socks5-hostname", "127.0.0.1:10801",
                                                 QStringLiteral("http://127.0.0.1:%1/slow").arg(m_web.port())});
        QVERIFY(slowFetch.waitForStarted());
        QTest::qWait(300);
        // Confirms that the transfer is still under way; if it had finished, the kill would not
        // hit it and the exit code below would prove nothing.
        QCOMPARE(slowFetch.state(), QProcess::Running);

        m_events.clear();
        QElapsedTimer sinceKill;
        sinceKill.start();
        m_relay.kill();
        // The killed relay cannot be reached again, so the service has to give up within the 10 s
        // that waitForEvent allows. The measured time is just logged, not checked.
        QVERIFY(waitForEvent(VpnStatus::Disconnected));
        const qint64 reportedAfter = sinceKill.elapsed();
        qInfo("disconnected event %lld ms after the relay was killed", reportedAfter);
        QCOMPARE(m_events.last().error, QStringLiteral("Lost the connection to server 127.0.0.1:%1").arg(m_relayPort));
        QDeadlineTimer deadline(5000);
        while (slowFetch.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(5);
        QVERIFY(slowFetch.exitCode() != 0); // the application learns that its transfer broke

        // Puts the shared relay back, usually on a new port, so that a test function added after
        // this one finds a working relay in m_relayPort.
        const QString restarted = startRelay();
        QVERIFY2(restarted.isEmpty(), qPrintable(restarted));
    }
};

// The tests need an event loop for sockets and processes but no window, so they run without a
// display. The included moc file is needed because the class with Q_OBJECT is defined in a source
// file.
QTEST_GUILESS_MAIN(TestTunnelEndToEnd)
#include "tst_e2e_tunnel.moc"
