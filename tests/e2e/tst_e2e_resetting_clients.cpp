#include "SandboxProcess.h"
#include "TunnelFixture.h"

#include <QRegularExpression>
#include <QTest>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

/** The first flight of a TLS client: one ClientHello record, made by OpenSSL into memory. */
QByteArray clientHello()
{
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(context ? SSL_new(context.get()) : nullptr, SSL_free);
    if (!ssl)
        return {};
    BIO *in = BIO_new(BIO_s_mem());
    BIO *out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl.get(), in, out);
    SSL_connect(ssl.get()); // wants to read the server's answer: the hello is written
    char *data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    return QByteArray(data, size);
}

/**
 * Connects to `address:port`, sends a ClientHello and then an application-data record that
 * belongs to no session, and goes away at once: by a plain close (the server's answer then
 * meets a closed socket, which resets the connection before the server's alert follows it), or
 * abortively. Either way the server writes into a reset connection.
 */
bool helloJunkAndGone(const char *address, quint16 port, bool abortive)
{
    static const QByteArray hello = clientHello();
    static const QByteArray junk = QByteArray::fromHex("1703030010") + QByteArray(16, '\x5a');
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    bool sent = socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0;
    const QByteArray bytes = hello + junk;
    sent = sent && !hello.isEmpty() && ::send(socket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    if (abortive) {
        const linger resetAtOnce{1, 0};
        setsockopt(socket, SOL_SOCKET, SO_LINGER, &resetAtOnce, sizeof resetAtOnce);
    }
    ::close(socket);
    return sent;
}

/** Whether something accepts a TCP connection at `address:port`. */
bool accepts(const char *address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QString::fromLatin1(address), port);
    return socket.waitForConnected(5000);
}

constexpr int rounds = 20;

} // namespace

/**
 * Peers that say hello and vanish: the relay and the sandbox (with its relays in the same
 * process) must live on through clients that reset their connections mid-handshake.
 */
class TestResettingClients : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    TestCertificates m_certificates;

    template <typename Running>
    void survives(const Running &running, const char *address, quint16 port)
    {
        for (int round = 0; round < rounds; ++round) {
            QVERIFY(helloJunkAndGone(address, port, round % 2 == 1));
            QTest::qWait(20); // the server answers and meets the reset
            QVERIFY2(running(), qPrintable(QStringLiteral("ended after %1 clients").arg(round + 1)));
        }
        QVERIFY(accepts(address, port));
        QVERIFY(running());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString error = m_certificates.create(m_dir.path());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void theRelayLivesOn()
    {
        ChildProcess relay;
        const QString error = relay.start(QStringLiteral(TARNWICK_RELAY_HOST),
                                          {"--profile", QStringLiteral(TARNWICK_SOURCE_DIR "/profiles/sandbox.json"), "--cert",
                                           m_certificates.relay.certificate, "--key", m_certificates.relay.key},
                                          QStringLiteral("listening on"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        survives([&relay] { return relay.process().state() == QProcess::Running; }, "127.0.0.1", quint16(relay.readyValue().toUInt()));
    }

    void theSandboxAndItsRelaysLiveOn()
    {
        SandboxProcess sandbox;
        QString error;
        QVERIFY2(sandbox.start(&error), qPrintable(error));
        const QRegularExpression relayLines(QStringLiteral("Relay ([0-9.]+):([0-9]+)"));
        QTRY_VERIFY_WITH_TIMEOUT(relayLines.match(QString::fromUtf8(sandbox.output())).hasMatch(), 10000); // printed after the site's line
        const auto relayLine = relayLines.match(QString::fromUtf8(sandbox.output()));
        const QByteArray relayAddress = relayLine.captured(1).toLatin1();
        const auto running = [&sandbox] { return sandbox.isRunning(); };
        survives(running, relayAddress.constData(), quint16(relayLine.captured(2).toUInt()));
        survives(running, "127.0.0.1", quint16(sandbox.siteRoot().port()));
    }
};

QTEST_GUILESS_MAIN(TestResettingClients)
#include "tst_e2e_resetting_clients.moc"
