/*
 * Provides the local surroundings of the tunnel tests: a web server, a forwarder whose connections
 * can be cut, fresh certificates, child processes and command-line clients. The two servers live
 * on the event loop of the test's own thread, so the helpers that wait for a tunnel or a command
 * keep that loop turning. ChildProcess blocks instead while it waits for a program to start, get
 * ready or end. Failures come back as texts or result values, and the test decides what to make of
 * them.
 */
#include "TunnelFixture.h"

#include "support/Await.h"
#include "tunnel/VpnBridge.h"

#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

LoopbackWebServer::LoopbackWebServer(QByteArray body, QByteArray contentType, QObject *parent)
    : QObject(parent), m_body(std::move(body)), m_contentType(std::move(contentType))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            ++m_connections;
            ++m_openConnections;
            // Counted down when the socket object is destroyed, which happens in the event loop
            // some time after the disconnect; a test that expects 0 has to let the loop run.
            connect(socket, &QObject::destroyed, this, [this] { --m_openConnections; });
            serve(socket);
        }
    });
}

bool LoopbackWebServer::listen(const QHostAddress &address)
{
    return m_server.listen(address);
}

// Answers one request per connection with the same body, whatever the path; paths that begin with
// "/slow" get it in pieces. The head is gathered in a shared buffer, because it may arrive over
// several reads.
void LoopbackWebServer::serve(QTcpSocket *socket)
{
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
        if (head->endsWith("\r\n\r\n"))
            return; // answered already; a request body is ignored
        head->append(socket->readAll());
        // Searches everything gathered so far, so an end mark split between two reads is found.
        // Cutting right behind it drops any request body, and it is what lets the check at the top
        // recognise an answered request.
        const qsizetype end = head->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // A tight copy: the read buffer's spare capacity would otherwise stay with every logged request.
        *head = QByteArray(head->constData(), end + 4);
        m_requests.append(*head);
        // Keeps the newest `keptRequests` heads, so a long run does not grow the log without end.
        if (m_requests.size() > keptRequests)
            m_requests.removeFirst();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: " + m_contentType + "\r\nContent-Length: " + QByteArray::number(m_body.size())
                      + "\r\nConnection: close\r\n\r\n");
        if (!head->startsWith("GET /slow")) {
            socket->write(m_body);
            // Closes after the pending bytes have been written, so the body is not cut short.
            socket->disconnectFromHost();
            return;
        }
        // A trickle: one piece every 50 ms, so most of the body is still to come for seconds.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // A body of 200 KiB goes out as 64, 64, 64 and 8 KiB: mid() shortens the last piece, and
        // `sent` then stands at 256 KiB, which ends the loop. The timer is a child of the socket,
        // so it goes too when the client leaves early.
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, sent] {
            constexpr qsizetype piece = 64 * 1024;
            socket->write(m_body.mid(*sent, piece));
            *sent += piece;
            if (*sent >= m_body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(50);
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// Joins each incoming connection to a new one to the target port on this computer and copies bytes
// both ways.
LoopbackForwarder::LoopbackForwarder(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *inbound = m_server.nextPendingConnection()) {
            ++m_connections;
            ++m_openConnections;
            connect(inbound, &QObject::destroyed, this, [this] { --m_openConnections; });
            // As a child of the inbound socket, the outbound one is destroyed with it, so only the
            // inbound needs a deleteLater.
            auto *outbound = new QTcpSocket(inbound);
            outbound->connectToHost(QHostAddress::LocalHost, m_targetPort);
            m_sockets << inbound << outbound;
            const auto pipe = [](QTcpSocket *from, QTcpSocket *to) {
                // Bytes that come before the other side is connected are left in the read buffer
                // and not lost.
                connect(from, &QTcpSocket::readyRead, to, [from, to] {
                    if (to->state() == QAbstractSocket::ConnectedState)
                        to->write(from->readAll());
                });
                // The end of one side is passed on to the other, which still sends what it has
                // queued.
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            pipe(inbound, outbound);
            pipe(outbound, inbound);
            // Sends on what the client wrote while this connection was being made; without it
            // those bytes would wait for the next readyRead, which may not come if the client is
            // expecting an answer.
            connect(outbound, &QTcpSocket::connected, inbound, [inbound, outbound] { outbound->write(inbound->readAll()); });
            connect(inbound, &QTcpSocket::disconnected, inbound, &QObject::deleteLater);
        }
    });
}

bool LoopbackForwarder::listen(quint16 targetPort)
{
    // Set before listening, because the connection handler reads it.
    m_targetPort = targetPort;
    return m_server.listen(QHostAddress::LocalHost);
}

// Breaks the connections at once and drops unsent data, while the server goes on accepting new
// ones. The deletion that abort() sets off is deferred to the event loop, so no socket vanishes
// during the loop.
void LoopbackForwarder::cutAll()
{
    for (const auto &socket : std::as_const(m_sockets)) {
        if (socket)
            socket->abort();
    }
    m_sockets.clear();
}

namespace {
// Returns an empty text on success. The error names the subcommand, such as "req", and quotes what
// openssl wrote.
QString runOpenssl(const QStringList &arguments)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), arguments);
    if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
        return QStringLiteral("openssl %1 failed: %2").arg(arguments.first(), QString::fromLocal8Bit(openssl.readAllStandardError()));
    return {};
}
} // namespace

QString TestCertificates::create(const QString &dir)
{
    caPem = dir + "/ca.pem";
    const QString caKey = dir + "/ca.key";
    // "-nodes" leaves the keys unencrypted, so neither openssl nor a program under test asks for a
    // passphrase.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
    if (const QString error = runOpenssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", caKey, "-out", caPem, "-days", "2", "-subj", "/CN=Tarnwick test CA"});
        !error.isEmpty())
        return error;

    // name, addresses in the certificate, signed by the CA (else self-signed); the relay's
    // second address is where the full-device test's far side runs it
    const std::tuple<KeyPair *, const char *, QStringList, bool> pairs[] = {{&relay, "relay", {"127.0.0.1", "10.99.0.2"}, true},
                                                                            {&wrongName, "wrong-name", {"127.0.0.2"}, true},
                                                                            {&stranger, "stranger", {"127.0.0.1"}, false}};
    for (const auto &[pair, name, addresses, signedByCa] : pairs) {
        pair->certificate = QStringLiteral("%1/%2.pem").arg(dir, QLatin1String(name));
        pair->key = QStringLiteral("%1/%2.key").arg(dir, QLatin1String(name));
        const QString subject = QStringLiteral("/CN=%1").arg(addresses.first());
        const QString san = QStringLiteral("subjectAltName=IP:") + addresses.join(QStringLiteral(",IP:"));
        QString error;
        if (signedByCa) {
            const QString request = QStringLiteral("%1/%2.csr").arg(dir, QLatin1String(name));
            const QString extensions = QStringLiteral("%1/%2.ext").arg(dir, QLatin1String(name));
            QFile ext(extensions);
            if (!ext.open(QIODevice::WriteOnly) || ext.write(san.toUtf8() + '\n') < 0)
                return QStringLiteral("cannot write %1").arg(extensions);
            // Closing flushes the text to disk, where openssl is about to read it.
            ext.close();
            error = runOpenssl(QStringList{"req"} + ec + QStringList{"-keyout", pair->key, "-out", request, "-subj", subject});
            // The address list goes in through the extension file at signing, since the request
            // made above does not carry it.
            if (error.isEmpty())
                error = runOpenssl({"x509", "-req", "-in", request, "-CA", caPem, "-CAkey", caKey, "-CAcreateserial", "-out", pair->certificate,
                                    "-days", "2", "-extfile", extensions});
        } else {
            error = runOpenssl(QStringList{"req", "-x509"} + ec
                               + QStringList{"-keyout", pair->key, "-out", pair->certificate, "-days", "2", "-subj", subject, "-addext", san});
        }
        if (!error.isEmpty())
            return error;
    }
    return {};
}

ChildProcess::~ChildProcess()
{
    kill();
}

// With a `readyPrefix`, waits for a line that begins with it and keeps the rest: prefix "port" and
// line "port 4433" give "4433". Lines before it are dropped. Starting and getting ready may each
// take `timeoutMs`. A program that did not get ready is left to kill() or the destructor.
QString ChildProcess::start(const QString &program, const QStringList &arguments, const QString &readyPrefix, int timeoutMs)
{
    // Standard output is captured only when there is a line to look for; otherwise it goes
    // straight to the test's own output.
    m_process.setProcessChannelMode(readyPrefix.isEmpty() ? QProcess::ForwardedChannels : QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(timeoutMs))
        return QStringLiteral("%1 did not start: %2").arg(program, m_process.errorString());
    if (readyPrefix.isEmpty())
        return {};
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Looks for a complete line before waiting, because waitForReadyRead reports new data and
        // not what is already buffered. It also fails when the program ends, which cuts the wait
        // short.
        if (!m_process.canReadLine() && !m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(readyPrefix)) {
                m_readyValue = line.mid(readyPrefix.size()).trimmed();
                return {};
            }
        }
    }
    return QStringLiteral("%1 did not get ready").arg(program);
}

void ChildProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

StatusEvent startAndSettle(VpnBridge &bridge, QList<StatusEvent> &events, const QString &config)
{
    // Old events would otherwise look like the outcome of this start.
    events.clear();
    const StartResult started = await(bridge.start(config));
    if (!started.started)
        return StatusEvent{VpnStatus::Disconnected, started.error};
    QDeadlineTimer deadline(15000);
    // The waits run the event loop, through which new events reach the list. After 15 s the last
    // one is returned even if it is still Connecting, or a default event when none came.
    while (!deadline.hasExpired() && (events.isEmpty() || events.last().status == VpnStatus::Connecting))
        QTest::qWait(5);
    return events.isEmpty() ? StatusEvent{} : events.last();
}

RunResult runCommand(const QStringList &command, int timeoutMs, QProcess::ProcessChannelMode channels)
{
    QProcess process;
    process.setProcessChannelMode(channels);
    process.start(command.first(), command.mid(1));
    if (!process.waitForStarted())
        return {};
    // Polls with the event loop running, because the command may be talking to a server in this
    // very thread, which a blocking wait would freeze.
    QDeadlineTimer deadline(timeoutMs);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(5);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
        // A command that ran out of time gives -1, as a crashed one does below, along with what it
        // had printed until then.
        return {-1, process.readAllStandardOutput()};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

RunResult runSocksUdpClient(quint16 socksPort, const QString &mode, const QStringList &arguments, const QString &asUser)
{
    QFile script(QStringLiteral(TARNWICK_SOURCE_DIR "/tests/e2e/socks_udp_client.py"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    // The script's text on the command line: another user may not read this checkout.
    const QStringList command = QStringList{"/usr/bin/python3", "-c", QString::fromUtf8(script.readAll()), mode, QString::number(socksPort)} + arguments;
    // The "--" ends runuser's own options, so those of the command reach the command. Separate
    // channels keep error messages out of the output.
    return runCommand(asUser.isEmpty() ? command : QStringList{"runuser", "-u", asUser, "--"} + command, 60000, QProcess::SeparateChannels);
}

CurlResult runCurl(const QStringList &arguments, const QString &asUser)
{
    // The limit of 20 s lies below the 30 s given to runCommand, so a stalled transfer ends with
    // curl's own exit code and not with -1.
    const QStringList curl = QStringList{"curl", "-sS", "--max-time", "20"} + arguments;
    const RunResult result = runCommand(asUser.isEmpty() ? curl : QStringList{"runuser", "-u", asUser, "--"} + curl, 30000, QProcess::SeparateChannels);
    return {result.exitCode, result.output};
}

// Gives -1 when the process is gone or its status has no such line.
qint64 residentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // From "VmRSS:    12345 kB" the part after the colon is trimmed to "12345 kB" and split at
        // the space, which gives 12345.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
