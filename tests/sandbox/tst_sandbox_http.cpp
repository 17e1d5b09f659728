/*
 * Feeds raw bytes to the HTTP request parser, then sends requests to a real HTTPS server through
 * TLS clients on loopback. The parser tests append bytes and ask next() for a state: a table gives
 * a fresh parser one request per row, and a second test runs several requests through one parser.
 * The server test keeps client and server on one event loop, so neither moves on unless the client
 * helper waits in it. Both levels use the same small limits, so short inputs can cross them.
 */
#include "http/HttpRequestParser.h"
#include "http/HttpsServer.h"

#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTest>

namespace {
// The rows below count on exactly 256 head bytes, four header fields and 32 body bytes; a change
// here must be carried into them.
HttpRequestParser::Limits smallLimits()
{
    HttpRequestParser::Limits limits;
    limits.headBytes = 256;
    limits.headerCount = 4;
    limits.bodyBytes = 32;
    return limits;
}

// If either resource does not open, the default configuration is returned unchanged and nothing is
// reported here.
QSslConfiguration sandboxTls()
{
    QFile certificate(QStringLiteral(":/sandbox/tls/server.pem"));
    QFile key(QStringLiteral(":/sandbox/tls/server-key.pem"));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
        tls.setLocalCertificate(QSslCertificate(certificate.readAll()));
        tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec));
    }
    return tls;
}

/** A TLS client that does not check the certificate: trust is the end-to-end test's subject. */
struct Peer
{
    // Only starts the connection. The handshake goes on in the event loop, so encrypted() comes
    // before the first write.
    explicit Peer(quint16 port)
    {
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    }
    /** Runs the event loop (server and peer share it) until encrypted, at most 5 s. */
    bool encrypted()
    {
        for (int i = 0; i < 100 && !socket.isEncrypted(); ++i)
            QTest::qWait(50);
        return socket.isEncrypted();
    }
    /** Everything the server sends until it closes the connection (at most 5 s). */
    QByteArray readUntilClosed()
    {
        // A timeout and a close return alike; a caller that must tell them apart checks the socket
        // state afterwards.
        QByteArray received;
        for (int i = 0; i < 100 && socket.state() != QAbstractSocket::UnconnectedState; ++i) {
            QTest::qWait(50);
            received += socket.readAll();
        }
        // Picks up bytes still buffered when the loop ends, also when the connection was closed
        // before its first turn.
        return received + socket.readAll();
    }
    QSslSocket socket;
};
} // namespace

class TestSandboxHttp : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows with a failure status leave the last three columns empty or false, because the test
    // returns before reading them.
    void readsOrRefusesOneRequest_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("failureStatus");  // 0: a whole request is expected
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("keepAlive");

        QTest::addRow("post with body and query") << QByteArray("POST /v2/a?x=1 HTTP/1.1\r\nContent-Length: 4\r\nToken: t\r\n\r\nabcd")
                                                  << 0 << QByteArray("/v2/a") << QByteArray("abcd") << true;
        QTest::addRow("get without body") << QByteArray("GET /page.html HTTP/1.1\r\nHost: x\r\n\r\n")
                                          << 0 << QByteArray("/page.html") << QByteArray() << true;
        QTest::addRow("connection close") << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n")
                                          << 0 << QByteArray("/") << QByteArray() << false;
        QTest::addRow("HTTP/1.0 closes by default") << QByteArray("GET / HTTP/1.0\r\n\r\n")
                                                    << 0 << QByteArray("/") << QByteArray() << false;
        // The head has 318 bytes: 5 before the letters, 300 letters, 9 for the version with its
        // space and 4 for the line ends.
        QTest::addRow("head over the limit") << QByteArray("GET /" + QByteArray(300, 'a') + " HTTP/1.1\r\n\r\n")
                                             << 431 << QByteArray() << QByteArray() << false;
        // No blank line has come, yet 305 bytes are over 256 already. Waiting for the end of the
        // head would let a peer grow the buffer without bound.
        QTest::addRow("head over the limit, not finished") << QByteArray("GET /" + QByteArray(300, 'a'))
                                                           << 431 << QByteArray() << QByteArray() << false;
        // The head is only 48 bytes long, so it is the fifth field that breaks a limit.
        QTest::addRow("too many header fields") << QByteArray("GET / HTTP/1.1\r\na: 1\r\nb: 2\r\nc: 3\r\nd: 4\r\ne: 5\r\n\r\n")
                                                << 431 << QByteArray() << QByteArray() << false;
        // No body byte is sent: the declared 33 against the limit of 32 is enough to refuse.
        QTest::addRow("body over the limit") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 33\r\n\r\n")
                                             << 413 << QByteArray() << QByteArray() << false;
        QTest::addRow("chunked body") << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
                                      << 501 << QByteArray() << QByteArray() << false;
        // Both lengths agree and fit the body, so the repetition alone is the reason to refuse.
        QTest::addRow("two lengths") << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nx")
                                     << 400 << QByteArray() << QByteArray() << false;
        QTest::addRow("signed length") << QByteArray("POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\nx")
                                       << 400 << QByteArray() << QByteArray() << false;
        QTest::addRow("bare line feed") << QByteArray("GET / HTTP/1.1\nHost: x\r\n\r\n")
                                        << 400 << QByteArray() << QByteArray() << false;
        QTest::addRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost x\r\n\r\n")
                                              << 400 << QByteArray() << QByteArray() << false;
        // The escape ends before z, which is no hex digit; a letter from a to f there would become
        // part of it.
        QTest::addRow("control character in a value") << QByteArray("GET / HTTP/1.1\r\nToken: a\x01z\r\n\r\n")
                                                      << 400 << QByteArray() << QByteArray() << false;
        QTest::addRow("target not a path") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n")
                                           << 400 << QByteArray() << QByteArray() << false;
        QTest::addRow("other protocol version") << QByteArray("GET / HTTP/2.0\r\n\r\n")
                                                << 505 << QByteArray() << QByteArray() << false;
        QTest::addRow("empty request line") << QByteArray("\r\n\r\n")
                                            << 400 << QByteArray() << QByteArray() << false;
    }

    void readsOrRefusesOneRequest()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, failureStatus);
        HttpRequestParser parser(smallLimits());
        parser.append(bytes);
        const HttpRequestParser::State state = parser.next();
        if (failureStatus != 0) {
            QCOMPARE(state, HttpRequestParser::State::Failed);
            QCOMPARE(parser.failureStatus(), failureStatus);
            QVERIFY(!parser.failureText().isEmpty());
            return;
        }
        QCOMPARE(state, HttpRequestParser::State::Complete);
        QTEST(parser.request().path, "path");
        QTEST(parser.request().body, "body");
        QTEST(parser.request().keepAlive, "keepAlive");
    }

    // Calls next() after every byte, so a request must turn Complete once, at its last byte, and
    // the following byte must start the next request. The lower-case content-length also has to be
    // recognised.
    void readsRequestsArrivingBytewiseAndBackToBack()
    {
        const QByteArray first = "POST /one HTTP/1.1\r\ncontent-length: 3\r\ntoken: abc\r\n\r\n123";
        const QByteArray second = "POST /two HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
        const QByteArray stream = first + second;
        HttpRequestParser parser(smallLimits());
        QStringList seen;
        for (char byte : stream) {
            parser.append(QByteArray(1, byte));
            const HttpRequestParser::State state = parser.next();
            QVERIFY(state != HttpRequestParser::State::Failed);
            if (state == HttpRequestParser::State::Complete)
                seen << QString::fromLatin1(parser.request().path + ' ' + parser.request().body + ' ' + parser.request().header("token"));
        }
        // The second request has no token, which leaves two spaces after /two: one before the
        // empty body and one before the empty header. A token left over from the first request
        // would show here.
        QCOMPARE(seen, QStringList({"/one 123 abc", "/two  "}));

        // Now both requests come in one append: each next() hands out one of them, and the bytes
        // of the second must survive the first.
        parser.append(stream);
        QCOMPARE(parser.next(), HttpRequestParser::State::Complete);
        QCOMPARE(parser.request().path, QByteArray("/one"));
        QCOMPARE(parser.next(), HttpRequestParser::State::Complete);
        QCOMPARE(parser.request().path, QByteArray("/two"));
        QCOMPARE(parser.next(), HttpRequestParser::State::NeedMore);
    }

    void connectionServesBoundedRequestsAndCutsOffSlowPeers()
    {
        HttpsServer::Limits limits;
        limits.request = smallLimits();
        limits.requestTimeLimit = std::chrono::milliseconds(300);
        // Declared before the server, whose handler refers to it, so it outlives the server.
        int handled = 0;
        HttpsServer server(sandboxTls(), [&handled](const HttpRequest &request) {
            ++handled;
            return HttpResponse::json("{\"path\":\"" + request.path + "\"}");
        }, limits);
        // Port 0 lets the system pick a free port, which server.port() then tells the clients.
        const auto listening = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY2(listening.ok(), qPrintable(listening.error()));

        Peer pipelining(server.port());
        QVERIFY(pipelining.encrypted());
        // Both requests go out in one write and must be answered in order. The close in the second
        // one makes the server hang up, which ends readUntilClosed().
        pipelining.socket.write("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\nConnection: close\r\n\r\n");
        const QByteArray answers = pipelining.readUntilClosed();
        QCOMPARE(answers.count("HTTP/1.1 200 OK"), 2);
        QVERIFY(answers.indexOf("/a") < answers.indexOf("/b"));

        Peer oversized(server.port());
        QVERIFY(oversized.encrypted());
        oversized.socket.write("GET /" + QByteArray(1000, 'a') + " HTTP/1.1\r\n\r\n");
        QVERIFY(oversized.readUntilClosed().startsWith("HTTP/1.1 431 "));

        Peer slow(server.port());
        QVERIFY(slow.encrypted());
        // The head never gets its blank line, so the 300 ms limit ends the connection without an
        // answer. An empty result could also be the client's own timeout, hence the state check
        // after it.
        slow.socket.write("GET /never-finished HTTP/1.1\r\n");
        QCOMPARE(slow.readUntilClosed(), QByteArray());
        QCOMPARE(slow.socket.state(), QAbstractSocket::UnconnectedState);
        // Only the two pipelined requests reached the handler; the oversized and the unfinished
        // one did not.
        QCOMPARE(handled, 2);
    }
};

QTEST_GUILESS_MAIN(TestSandboxHttp)
#include "tst_sandbox_http.moc"
