/*
 * Speaks the relay's frame protocol over one blocking socket, with or without TLS on top. A
 * connection is built in the order connectTcp, startTls, Hello, which handshake runs in one go; a
 * test can also stop after any step and send bytes of its own. Incoming bytes go through receive
 * into the frame reader, from which next and closedByPeer take whole frames. Time limits are
 * socket options set again before the reads and writes, and m_peerClosed remembers that the
 * connection has ended.
 */
#include "RelayClient.h"

#include "SocketBio.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// A zero timeval would mean "wait forever", so anything below 1 ms, even a negative rest of a
// deadline, is raised to 1 ms. 1500 becomes 1 s and 500000 µs; 0 becomes 0 s and 1000 µs.
void setTimeout(int socket, int option, int milliseconds)
{
    timeval limit{};
    limit.tv_sec = std::max(milliseconds, 1) / 1000;
    limit.tv_usec = std::max(milliseconds, 1) % 1000 * 1000;
    setsockopt(socket, SOL_SOCKET, option, &limit, sizeof limit);
}

// Zero or negative once the deadline has passed; with less than a millisecond left it is already
// 0, because the cast cuts off the fraction.
int millisecondsUntil(Clock::time_point deadline)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

QString sslError(const char *what)
{
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

} // namespace

RelayClient::~RelayClient()
{
    close();
}

// Binding to `source` with port 0 lets the kernel pick the port while the relay sees the chosen
// address. After a failure the socket stays in m_socket, and close() releases it.
QString RelayClient::connectTcp(quint16 port, const char *source)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
        return QStringLiteral("socket: %1").arg(errno);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // On Linux the send time limit also bounds connect(), so it has to be set before that call.
    setTimeout(m_socket, SO_SNDTIMEO, 5000);
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
        || ::connect(m_socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return QStringLiteral("cannot connect from %1 to port %2: errno %3").arg(QLatin1String(source)).arg(port).arg(errno);
    return {};
}

QString RelayClient::startTls(const QString &caFile)
{
    m_context = SSL_CTX_new(TLS_client_method());
    if (!m_context || SSL_CTX_set_min_proto_version(m_context, TLS1_3_VERSION) != 1
        || SSL_CTX_load_verify_locations(m_context, caFile.toLocal8Bit().constData(), nullptr) != 1)
        return sslError("TLS context");
    // Together with the address set below, this makes the handshake fail unless the certificate
    // chains to `caFile` and names 127.0.0.1.
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    m_ssl = SSL_new(m_context);
    // A socket BIO that cannot raise SIGPIPE: a relay that closes on us is a result, not a crash.
    BIO *socket = m_ssl && X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), "127.0.0.1") == 1 ? wire::newSocketBio(m_socket) : nullptr;
    if (!socket)
        return sslError("TLS connection");
    // One BIO serves both directions, and from here on it belongs to m_ssl and is freed with it.
    SSL_set_bio(m_ssl, socket, socket);
    setTimeout(m_socket, SO_RCVTIMEO, 5000);
    if (SSL_connect(m_ssl) != 1)
        return sslError("TLS handshake");
    return {};
}

// The helpers return an error text, so empty means success, and TLS is not tried when TCP failed.
// The first frame after Hello has to be the Welcome: any other type counts as a refusal.
std::optional<wire::Welcome> RelayClient::handshake(quint16 port, const QString &caFile, const wire::Hello &hello, const char *source)
{
    if (!connectTcp(port, source).isEmpty() || !startTls(caFile).isEmpty())
        return std::nullopt;
    std::vector<std::uint8_t> frame;
    wire::appendFrame(frame, wire::FrameType::Hello, 0, wire::encode(hello));
    if (!send(frame))
        return std::nullopt;
    const auto answer = next(5000);
    if (!answer || answer->type != wire::FrameType::Welcome)
        return std::nullopt;
    return wire::decodeWelcome(answer->payload);
}

bool RelayClient::send(const std::vector<std::uint8_t> &bytes, int stallMs)
{
    setTimeout(m_socket, SO_SNDTIMEO, stallMs);
    if (m_ssl) // without partial writes, one call writes everything or fails
        return SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        // A plain socket may take just part of the bytes, so the loop goes on from `at`. The time
        // limit holds for each call, so a slow but moving transfer may take longer than `stallMs`
        // altogether. MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
        const ssize_t written = ::send(m_socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (written <= 0)
            return false;
        at += std::size_t(written);
    }
    return true;
}

bool RelayClient::receive(int timeoutMs)
{
    if (m_peerClosed || m_socket < 0)
        return false;
    setTimeout(m_socket, SO_RCVTIMEO, timeoutMs);
    const auto room = m_reader.space();
    const int received = m_ssl ? SSL_read(m_ssl, room.data(), int(room.size())) : int(::recv(m_socket, room.data(), room.size(), 0));
    if (received > 0) {
        m_reader.commit(std::size_t(received));
        return true;
    }
    // Only a timeout (or, without TLS, an interrupted call) leaves the connection usable. An
    // orderly end, a reset or a TLS error sets m_peerClosed, and later calls then return false at
    // once.
    const bool timedOut = m_ssl ? SSL_get_error(m_ssl, received) == SSL_ERROR_WANT_READ : (received < 0 && (errno == EAGAIN || errno == EINTR));
    m_peerClosed = !timedOut;
    return false;
}

std::optional<RelayClient::Received> RelayClient::next(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Buffered frames come first, so those that arrived before the relay closed are still
        // delivered, even with a `timeoutMs` of 0. The payload is copied so that the result owns
        // its bytes.
        if (const auto frame = m_reader.next())
            return Received{frame->type, frame->stream, {frame->payload.begin(), frame->payload.end()}};
        if (m_reader.failed() || millisecondsUntil(deadline) <= 0 || !receive(millisecondsUntil(deadline)))
            return std::nullopt;
    }
}

bool RelayClient::closedByPeer(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_peerClosed && millisecondsUntil(deadline) > 0) {
        receive(millisecondsUntil(deadline));
        // Taking the frames out keeps the reader from filling up while a talkative relay is being
        // waited out.
        while (m_reader.next()) {
        }
    }
    return m_peerClosed;
}

// The TLS objects go before the descriptor their BIO uses. Resetting the three members lets the
// destructor run after an explicit close() without releasing anything twice. The reader and
// m_peerClosed keep their state, so a new connection takes a new object.
void RelayClient::close()
{
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_context)
        SSL_CTX_free(m_context);
    if (m_socket >= 0)
        ::close(m_socket);
    m_ssl = nullptr;
    m_context = nullptr;
    m_socket = -1;
}

std::vector<std::uint8_t> openFrame(std::uint32_t stream, const std::string &host, std::uint16_t port)
{
    std::vector<std::uint8_t> frame;
    wire::appendFrame(frame, wire::FrameType::Open, stream, wire::encode(wire::Target{host, port}));
    return frame;
}

std::vector<std::uint8_t> pingFrame()
{
    std::vector<std::uint8_t> frame;
    // A ping has no payload and travels on stream 0, as Hello does.
    wire::appendFrame(frame, wire::FrameType::Ping, 0);
    return frame;
}
