/*
 * Feeds the parsers of the tunnel and its local proxy with complete, cut, oversized and malformed
 * input. The proxy readers take a whole buffer and report either a result with the number of bytes
 * used, a wait for more, or a refusal. FrameReader and Inbox keep state between calls instead: the
 * caller asks for room, fills it, reports how much arrived, and then takes out what is complete.
 * The remaining tests cover the handshake payload and the check that a relay's name can be
 * verified at all.
 */
#include "Frame.h"
#include "Handshake.h"
#include "InboxBio.h"
#include "ProxyRequest.h"

#include <QTest>

#include <openssl/bio.h>

#include <memory>
#include <numeric>

namespace {

// The span does not own its bytes, so the array must outlive it. A temporary argument lasts only
// to the end of the full expression in which it is passed.
std::span<const std::uint8_t> bytesOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

std::string_view viewOf(const QByteArray &bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

} // namespace

/** The readers of what peers send: proxy requests from local applications and tunnel frames. */
class TestTunnelWire : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a request in the absolute form that clients send to a proxy and the head that
    // must go to the server instead.
    void httpForwardedRequestsAreRewritten_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("forwarded");
        // The URL shrinks to its path and query, and the headers meant for the proxy disappear.
        // The client's own Connection header is replaced by a close at the end, and without a port
        // in the URL the target gets 80.
        QTest::addRow("path and query, hop-by-hop headers dropped")
            << QByteArray("GET http://example.com/a/b?c=d HTTP/1.1\r\nHost: example.com\r\nProxy-Connection: keep-alive\r\n"
                          "Proxy-Authorization: Basic eA==\r\nConnection: keep-alive\r\nAccept: */*\r\n\r\n")
            << "example.com" << 80
            << QByteArray("GET /a/b?c=d HTTP/1.1\r\nHost: example.com\r\nAccept: */*\r\nConnection: close\r\n\r\n");
        // The scheme matches in any case, while the host keeps its spelling. An empty path becomes
        // "/", and the added Host header carries the port because the URL named one.
        QTest::addRow("no path, port, Host added")
            << QByteArray("HEAD HTTP://Example.com:8080 HTTP/1.0\r\n\r\n") << "Example.com" << 8080
            << QByteArray("HEAD / HTTP/1.0\r\nHost: Example.com:8080\r\nConnection: close\r\n\r\n");
        QTest::addRow("query without path") << QByteArray("GET http://h?q HTTP/1.1\r\nHost: h\r\n\r\n") << "h" << 80
                                            << QByteArray("GET /?q HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n");
        // The target holds the bare address ::1, but the Host header keeps its brackets.
        // Content-Length must survive, since the body follows unchanged.
        QTest::addRow("bracketed IPv6") << QByteArray("POST http://[::1]:81/x HTTP/1.1\r\nHost: [::1]:81\r\nContent-Length: 2\r\n\r\n")
                                        << "::1" << 81
                                        << QByteArray("POST /x HTTP/1.1\r\nHost: [::1]:81\r\nContent-Length: 2\r\nConnection: close\r\n\r\n");
    }

    void httpForwardedRequestsAreRewritten()
    {
        QFETCH(QByteArray, request);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QByteArray, forwarded);
        // The joined array is a temporary that dies after this statement. The checks below still
        // work because host and forwardedHead are strings of their own.
        const auto read = proxy::readHttpRequest(viewOf(request + "body"));
        QCOMPARE(int(read.progress), int(proxy::Progress::Done));
        QVERIFY(!read.tunnel);
        QCOMPARE(QString::fromStdString(read.target.host), host);
        QCOMPARE(int(read.target.port), port);
        QCOMPARE(QByteArray::fromStdString(read.forwardedHead), forwarded);
        QCOMPARE(qsizetype(read.consumed), request.size()); // the body stays for the stream
    }

    void httpConnectNamesItsTarget()
    {
        // The Host header deliberately disagrees: the target of a CONNECT comes from the request
        // line. The two bytes after the blank line already belong to the tunnel, so consumed must
        // stop before them, at size minus 2.
        const QByteArray request("CONNECT [2001:db8::1]:443 HTTP/1.1\r\nHost: x\r\n\r\n\x16\x03");
        const auto read = proxy::readHttpRequest(viewOf(request));
        QCOMPARE(int(read.progress), int(proxy::Progress::Done));
        QVERIFY(read.tunnel);
        QCOMPARE(read.target.host, std::string("2001:db8::1"));
        QCOMPARE(read.target.port, 443);
        QCOMPARE(qsizetype(read.consumed), request.size() - 2);
    }

    // NeedMore is right only while further bytes could still complete the head. A head that has
    // ended but breaks a rule must be refused, or the client would wait forever.
    void httpReaderWaitsOrRefuses_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("progress");
        const int more = int(proxy::Progress::NeedMore);
        const int refused = int(proxy::Progress::Refused);
        QTest::addRow("empty") << QByteArray() << more;
        QTest::addRow("head not finished") << QByteArray("GET http://a/ HTTP/1.1\r\nHost: a\r\n") << more;
        // An origin-form request names no target in its first line, and the Host header is not
        // used in its place.
        QTest::addRow("origin form") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:10808\r\n\r\n") << refused;
        QTest::addRow("other scheme") << QByteArray("GET ftp://a/ HTTP/1.1\r\n\r\n") << refused;
        QTest::addRow("HTTP/2 version") << QByteArray("GET http://a/ HTTP/2\r\n\r\n") << refused;
        QTest::addRow("port zero") << QByteArray("CONNECT a:0 HTTP/1.1\r\n\r\n") << refused;
        QTest::addRow("port too large") << QByteArray("CONNECT a:65536 HTTP/1.1\r\n\r\n") << refused;
        QTest::addRow("host with space") << QByteArray("CONNECT a%20b:80 HTTP/1.1\r\n\r\n") << refused;
        // The line beginning with a space would continue the header above it; such folding is
        // refused, not joined.
        QTest::addRow("folded header") << QByteArray("GET http://a/ HTTP/1.1\r\nX: 1\r\n 2\r\n\r\n") << refused;
        QTest::addRow("header without colon") << QByteArray("GET http://a/ HTTP/1.1\r\nX\r\n\r\n") << refused;
        // The explicit length is needed because QByteArray would otherwise stop at the NUL byte.
        // The head would then look merely unfinished and give NeedMore.
        QTest::addRow("NUL in head") << QByteArray("GET http://a/ HTTP/1.1\r\nX: \0\r\n\r\n", 33) << refused;
        // At the size limit the answer changes from waiting to refusal, so a client that never
        // ends its head cannot make the buffer grow without bound.
        QTest::addRow("16 KiB without an end") << QByteArray(proxy::maxHttpHead, 'a') << refused;
    }

    void httpReaderWaitsOrRefuses()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, progress);
        QCOMPARE(int(proxy::readHttpRequest(viewOf(request)).progress), progress);
    }

    void socksRequestsAreRead_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("progress");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("replyCode");
        const int done = int(proxy::Progress::Done);
        const int more = int(proxy::Progress::NeedMore);
        const int refused = int(proxy::Progress::Refused);
        // fromHex skips the spaces, which only set the fields apart. The bytes are version 5,
        // command 1, a reserved zero, address type 1, the four address bytes, and port 0x01bb,
        // which is 443.
        QTest::addRow("IPv4") << QByteArray::fromHex("050100017f000001 01bb") << done << "127.0.0.1" << 443 << 0;
        QTest::addRow("IPv6") << QByteArray::fromHex("05010004 00000000000000000000000000000001 01bb") << done << "::1" << 443 << 0;
        // A name is preceded by its length in one byte: 0x0b is 11, the length of example.com. The
        // next row delivers only 4 of those 11 bytes and must wait.
        QTest::addRow("name") << QByteArray::fromHex("05010003 0b") + "example.com" + QByteArray::fromHex("01bb") << done << "example.com" << 443 << 0;
        QTest::addRow("name cut short") << QByteArray::fromHex("05010003 0b") + "exam" << more << "" << 0 << 0;
        // Nothing is missing here, so the empty name is refused at once with reply code 4, as is
        // port zero below.
        QTest::addRow("empty name") << QByteArray::fromHex("05010003 00 01bb") << refused << "" << 0 << 4;
        QTest::addRow("port zero") << QByteArray::fromHex("050100017f000001 0000") << refused << "" << 0 << 4;
        QTest::addRow("UDP ASSOCIATE from a known port") << QByteArray::fromHex("050300017f000001 01bb") << done << "127.0.0.1" << 443 << 0;
        // A client may not yet know which port it will send from, so for this command an all-zero
        // address and port are accepted, although a connect to port zero is refused.
        QTest::addRow("UDP ASSOCIATE from a port not known yet") << QByteArray::fromHex("0503000100000000 0000") << done << "0.0.0.0" << 0 << 0;
        QTest::addRow("BIND") << QByteArray::fromHex("050200017f000001 01bb") << refused << "" << 0 << 7;
        QTest::addRow("reserved byte set") << QByteArray::fromHex("050101017f000001 01bb") << refused << "" << 0 << 1;
    }

    void socksRequestsAreRead()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, progress);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, replyCode);
        const auto read = proxy::readSocksRequest(bytesOf(request));
        QCOMPARE(int(read.progress), progress);
        QCOMPARE(int(read.replyCode), replyCode);
        // Target and length count only for a finished request; the other rows leave those columns
        // empty and are judged by progress and reply code.
        if (read.progress == proxy::Progress::Done) {
            QCOMPARE(QString::fromStdString(read.target.host), host);
            QCOMPARE(int(read.target.port), port);
            QCOMPARE(read.associate, request.at(1) == 3);
            QCOMPARE(qsizetype(read.consumed), request.size());
        }
    }

    void socksDatagramsAreRead_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("host"); // empty: dropped
        QTest::addColumn<QByteArray>("bytes");
        // Two reserved bytes and a fragment number come before the address type. Port 0x0035 is
        // 53, and everything after it is payload.
        QTest::addRow("IPv4") << QByteArray::fromHex("000000 017f000001 0035") + "query" << "127.0.0.1" << QByteArray("query");
        // A datagram without payload is still valid, so the reader must return a destination with
        // empty bytes and not drop it.
        QTest::addRow("IPv6, no bytes") << QByteArray::fromHex("000000 04 00000000000000000000000000000001 0035") << "::1" << QByteArray();
        QTest::addRow("name") << QByteArray::fromHex("000000 03 0b") + "example.com" + QByteArray::fromHex("0035") + "q" << "example.com" << QByteArray("q");
        // Fragments are not reassembled, so a fragment number other than zero drops the datagram.
        QTest::addRow("a fragment") << QByteArray::fromHex("000001 017f000001 0035") + "query" << "" << QByteArray();
        QTest::addRow("reserved bytes set") << QByteArray::fromHex("010000 017f000001 0035") + "query" << "" << QByteArray();
        QTest::addRow("cut short") << QByteArray::fromHex("000000 017f0000") << "" << QByteArray();
        // The length byte claims 255 bytes while 11 follow. A datagram cannot be continued later,
        // so this is dropped, unlike the unfinished stream request above.
        QTest::addRow("name longer than the datagram") << QByteArray::fromHex("000000 03 ff") + "example.com" << "" << QByteArray();
        QTest::addRow("port zero") << QByteArray::fromHex("000000 017f000001 0000") + "query" << "" << QByteArray();
        QTest::addRow("unknown address type") << QByteArray::fromHex("000000 097f000001 0035") << "" << QByteArray();
    }

    void socksDatagramsAreRead()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, host);
        QFETCH(QByteArray, bytes);
        const auto read = proxy::readSocksDatagram(bytesOf(datagram));
        QCOMPARE(read.has_value(), !host.isEmpty());
        // Dropped datagrams end here, since there is no destination or payload to look at.
        if (!read)
            return;
        QCOMPARE(QString::fromStdString(read->destination.host), host);
        QCOMPARE(read->destination.port, 53);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(read->bytes.data()), qsizetype(read->bytes.size())), bytes);
        // The header of a reply from the same peer reads back as that peer.
        const std::string header = proxy::socksDatagramHeader(read->destination);
        // Taking the payload off the end leaves just the header, which must match byte for byte. A
        // name must therefore stay a name and not turn into an address.
        QCOMPARE(QByteArray::fromStdString(header), datagram.left(datagram.size() - bytes.size()));
    }

    // Sends one stream of three frames, the largest payload, none and a short one, through a fresh
    // reader for each cut size. A result that depended on how the bytes arrive would differ
    // between the rounds.
    void framesSurviveArbitraryCuts()
    {
        std::vector<std::uint8_t> stream;
        const std::vector<std::uint8_t> big(wire::maxPayload, 0xab);
        wire::appendFrame(stream, wire::FrameType::Data, 7, big);
        wire::appendFrame(stream, wire::FrameType::Fin, 7);
        wire::appendFrame(stream, wire::FrameType::Open, 9, wire::encode(wire::Target{"example.com", 443}));
        // A frame header is seven bytes, so 6 stops one byte short of it and 7 exactly at its end.
        // A cut of 1 splits every field, and the last one offers the whole stream at once.
        for (const std::size_t cut : {std::size_t(1), std::size_t(6), std::size_t(7), std::size_t(5000), stream.size()}) {
            wire::FrameReader reader;
            std::vector<std::pair<wire::FrameType, std::size_t>> seen;
            for (std::size_t at = 0; at < stream.size();) {
                const auto room = reader.space();
                // The reader may offer less room than the cut asks for, so the copy takes the
                // smallest of the three. The loop advances only while space() offers at least one
                // byte.
                const std::size_t n = std::min({cut, room.size(), stream.size() - at});
                std::copy_n(stream.begin() + std::ptrdiff_t(at), n, room.begin());
                reader.commit(n);
                at += n;
                // One commit can complete several frames, so next() is called until it has nothing
                // left before more room is requested.
                while (const auto frame = reader.next()) {
                    seen.emplace_back(frame->type, frame->payload.size());
                    if (frame->type == wire::FrameType::Open) {
                        const auto target = wire::decodeTarget(frame->payload);
                        QVERIFY(target && target->host == "example.com" && target->port == 443);
                    }
                }
            }
            QCOMPARE(seen.size(), std::size_t(3));
            QCOMPARE(seen[0].second, wire::maxPayload);
            QVERIFY(!reader.failed());
        }
    }

    void theInboxHandsOverBytesInOrderThenItsEnd()
    {
        // Little more than one record of room: the second receive needs the unread rest moved.
        wire::Inbox inbox(20000);
        // Declared after the inbox it reads from, the BIO is freed before the inbox is destroyed.
        const std::unique_ptr<BIO, decltype(&BIO_free)> bio(wire::newInboxBio(inbox), BIO_free);
        QVERIFY(bio);
        std::vector<char> sent(30000);
        // The values repeat every 256 bytes, so a block lost, doubled or moved by any other
        // distance shows up in the final comparison.
        std::iota(sent.begin(), sent.end(), char(0));
        std::vector<char> read(sent.size());
        // Plays the part of the network: write into the free room first, then report how many
        // bytes are there.
        const auto receive = [&inbox](const char *from, std::size_t size) {
            const std::span<char> room = inbox.room();
            QVERIFY(room.size() >= size);
            std::copy_n(from, size, room.begin());
            inbox.received(size);
        };

        receive(sent.data(), 16000);
        QCOMPARE(BIO_read(bio.get(), read.data(), 10000), 10000);
        QCOMPARE(BIO_pending(bio.get()), 6000);
        // After 16000 bytes in and 10000 out, 6000 are unread and only 4000 of the 20000 are free
        // behind them. Moving the rest to the front leaves 14000, exactly what arrives now.
        receive(sent.data() + 16000, 14000);
        // The read asks for more than is there and gets what is waiting: 6000 old and 14000 new
        // bytes in one call.
        QCOMPARE(BIO_read(bio.get(), read.data() + 10000, 30000), 20000);
        QVERIFY(read == sent);

        // An empty but open inbox answers -1 with the retry flag, which tells OpenSSL to come back
        // later. Only after ended() does a read give 0 without retry, the real end of the stream;
        // mixing them up would break off a connection that is merely idle.
        QCOMPARE(BIO_read(bio.get(), read.data(), 1), -1);
        QVERIFY(BIO_should_retry(bio.get()));
        QVERIFY(!BIO_eof(bio.get()));
        inbox.ended();
        QCOMPARE(BIO_read(bio.get(), read.data(), 1), 0);
        QVERIFY(!BIO_should_retry(bio.get()));
        QVERIFY(BIO_eof(bio.get()));
    }

    void malformedFramesFailTheReader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Type, four-byte stream number and two-byte length make up the header. Stream and length
        // are fine here, so only the type can cause the failure.
        QTest::addRow("unknown type") << QByteArray::fromHex("63000000010000");
        // The length 0xf001 is 61441, one more than 60 * 1024. No payload follows, so the header
        // alone must be enough to refuse the frame.
        QTest::addRow("payload over 60 KiB") << QByteArray::fromHex("0600000001f001");
    }

    void malformedFramesFailTheReader()
    {
        QFETCH(QByteArray, bytes);
        wire::FrameReader reader;
        const auto room = reader.space();
        std::copy(bytes.begin(), bytes.end(), room.begin());
        reader.commit(std::size_t(bytes.size()));
        // next() also returns nothing when a frame is merely incomplete; failed() is what tells
        // the two cases apart.
        QVERIFY(!reader.next());
        QVERIFY(reader.failed());
    }

    void handshakePayloadsRoundTripAndRefuseTrailingBytes()
    {
        const wire::Hello hello{"TRKW00", "c0de", "1700000000", "519n", "session"};
        auto bytes = wire::encode(hello);
        const auto read = wire::decodeHello(bytes);
        QVERIFY(read);
        QCOMPARE(read->session, hello.session);
        QCOMPARE(read->time, hello.time);
        // The decoder must use up its input exactly. One extra byte is refused; the first pop_back
        // below removes it again, and the second cuts into the message itself.
        bytes.push_back(0);
        QVERIFY(!wire::decodeHello(bytes));
        bytes.pop_back();
        bytes.pop_back();
        QVERIFY(!wire::decodeHello(bytes));
        auto otherVersion = wire::encode(hello);
        // The first byte carries the version, and a value the decoder does not know must be
        // refused even though the rest is well formed.
        otherVersion[0] = 2;
        QVERIFY(!wire::decodeHello(otherVersion));
    }

    void aRelayNameTheVerifierCannotTakeStopsTheConnection_data()
    {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("checked");
        QTest::addRow("IPv4 address") << QByteArray("127.0.0.1") << true;
        QTest::addRow("IPv6 address") << QByteArray("::1") << true;
        QTest::addRow("host name") << QByteArray("relay.example.com") << true;
        QTest::addRow("IPv6 address with a zone") << QByteArray("::1%lo") << false;
        QTest::addRow("empty") << QByteArray() << false;
        // The length keeps the bytes after the NUL. Read as a C string the name would end at
        // "relay", so a different name would be checked than the one given.
        QTest::addRow("name with a NUL byte") << QByteArray("relay\0.example.com", 18) << false;
        // OpenSSL takes at most 255 bytes as the server name to send, so 300 cannot be announced.
        QTest::addRow("name too long to send") << QByteArray(300, 'a') << false;
    }

    void aRelayNameTheVerifierCannotTakeStopsTheConnection()
    {
        QFETCH(QByteArray, host);
        QFETCH(bool, checked);
        asio::io_context io;
        asio::ssl::context context = wire::clientContext({});
        wire::TlsSocket tls(io, context);
        // No connection is opened and the io_context never runs: the answer must be known from the
        // name alone, before any handshake. False means that the peer could not be checked against
        // this name.
        QCOMPARE(wire::expectPeerName(tls, host.toStdString()), checked);
    }
};

// Nothing here needs a window system, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestTunnelWire)
#include "tst_tunnelwire.moc"
