/*
 * Takes an accepted local connection through its proxy handshake and hands the socket over to a
 * tunnel stream or a UDP relay. read() appends to one buffer and consume() parses it from the
 * start, then reads on, answers with a failure, or calls open() or associate(). Each outstanding
 * operation holds a shared pointer, which is what keeps a session alive. The count of pending
 * sessions rises in begin() and falls once, at the handover or in close(); it is a plain int, so
 * sessions must all run on one thread.
 */
#include "ProxySession.h"

#include "ProxyRequest.h"
#include "SocksUdpRelay.h"
#include "TunnelClient.h"

namespace {

/** Connections still sending their request; more are closed at once. */
constexpr int maxPendingSessions = 512;
int g_pendingSessions = 0;

std::string httpFailure(wire::OpenFailure why)
{
    switch (why) {
    case wire::OpenFailure::NotAllowed:
        return std::string(proxy::httpForbidden);
    case wire::OpenFailure::TimedOut:
        return std::string(proxy::httpGatewayTimeout);
    // Whatever is neither a refusal nor a timeout is answered as a bad gateway.
    default:
        return std::string(proxy::httpBadGateway);
    }
}

} // namespace

void ProxySession::begin(asio::ip::tcp::socket socket, std::shared_ptr<TunnelClient> tunnel, Kind kind)
{
    if (g_pendingSessions >= maxPendingSessions)
        return; // the socket closes as it goes out of scope
    auto session = std::make_shared<ProxySession>(std::move(socket), std::move(tunnel), kind);
    ++g_pendingSessions;
    // One deadline for the whole opening, including the wait for the tunnel's link. It is not
    // renewed by a read, so a client sending a byte at a time is cut off too.
    session->m_timer.expires_after(session->m_tunnel->settings().requestTimeLimit);
    session->m_timer.async_wait([session](const asio::error_code &error) {
        if (!error)
            session->close(); // a silent or slow client
    });
    session->read();
}

// The HTTP buffer equals the parser's limit. For SOCKS5 the longest greeting is 2 + 255 = 257
// bytes and the longest request 4 + 1 + 255 + 2 = 262, so 1024 holds both even when they arrive
// together.
ProxySession::ProxySession(asio::ip::tcp::socket socket, std::shared_ptr<TunnelClient> tunnel, Kind kind)
    : m_socket(std::move(socket)), m_tunnel(std::move(tunnel)), m_kind(kind), m_timer(m_socket.get_executor())
    , m_buffer(kind == Kind::Http ? proxy::maxHttpHead : 1024)
{
    if (kind == Kind::Http)
        m_phase = Phase::Request;
}

void ProxySession::read()
{
    // A read into no space would complete at once with 0 bytes, and the session would go round in
    // circles.
    if (m_filled == m_buffer.size()) {
        // Only a request larger than the limits gets here: an HTTP head, or SOCKS5 bytes.
        if (m_kind == Kind::Http)
            replyAndClose(std::string(proxy::httpBadRequest));
        else
            close();
        return;
    }
    m_socket.async_read_some(asio::buffer(m_buffer.data() + m_filled, m_buffer.size() - m_filled),
                             [self = shared_from_this()](const asio::error_code &error, std::size_t received) {
                                 if (error) {
                                     self->close();
                                     return;
                                 }
                                 self->m_filled += received;
                                 self->consume();
                             });
}

void ProxySession::consume()
{
    const std::span<const std::uint8_t> bytes(m_buffer.data(), m_filled);
    if (m_kind == Kind::Http) {
        const auto request = proxy::readHttpRequest({reinterpret_cast<const char *>(bytes.data()), bytes.size()});
        if (request.progress == proxy::Progress::NeedMore) {
            read();
        } else if (request.progress == proxy::Progress::Refused) {
            replyAndClose(std::string(proxy::httpBadRequest));
        } else if (request.tunnel) {
            // A client may send data right behind the head without waiting for the answer; those
            // bytes are already in the buffer and have to go to the target.
            open(request.target, std::string(proxy::httpConnected), std::string(bytes.begin() + request.consumed, bytes.end()));
        } else {
            // No success reply here, since the server's own response is the answer. Body bytes
            // received with the head follow the rewritten one.
            open(request.target, {}, request.forwardedHead + std::string(bytes.begin() + request.consumed, bytes.end()));
        }
        return;
    }

    if (m_phase == Phase::Greeting) {
        const auto greeting = proxy::readSocksGreeting(bytes);
        if (greeting.progress == proxy::Progress::NeedMore) {
            read();
            return;
        }
        if (greeting.progress == proxy::Progress::Refused) {
            // 0xff tells the client that none of its methods is acceptable.
            replyAndClose(std::string{5, char(0xff)});
            return;
        }
        // Moves what came after the greeting to the front, because the next parse starts at index
        // 0.
        std::copy(m_buffer.begin() + std::ptrdiff_t(greeting.consumed), m_buffer.begin() + std::ptrdiff_t(m_filled), m_buffer.begin());
        m_filled -= greeting.consumed;
        m_phase = Phase::Request;
        // Shared with the handler, because the bytes must outlive the asynchronous write.
        auto chosen = std::make_shared<std::string>(std::string{5, 0});
        asio::async_write(m_socket, asio::buffer(*chosen), [self = shared_from_this(), chosen](const asio::error_code &error, std::size_t) {
            // The request may have come together with the greeting. It is then parsed right away,
            // as a read would wait for bytes the client has no reason to send.
            if (error)
                self->close();
            else if (self->m_filled > 0)
                self->consume();
            else
                self->read();
        });
        return;
    }

    const auto request = proxy::readSocksRequest(bytes);
    if (request.progress == proxy::Progress::NeedMore) {
        read();
    } else if (request.progress == proxy::Progress::Refused) {
        replyAndClose(proxy::socksReply(request.replyCode));
    } else if (request.associate) {
        associate(request.target.port);
    } else {
        open(request.target, proxy::socksReply(0), std::string(bytes.begin() + request.consumed, bytes.end()));
    }
}

void ProxySession::associate(std::uint16_t clientPort)
{
    m_phase = Phase::Opening;
    m_tunnel->withLink([self = shared_from_this(), clientPort](std::shared_ptr<wire::MuxLink> link) {
        // As in open(), the deadline may have closed the socket while the link was awaited.
        if (!link || !self->m_socket.is_open()) {
            self->replyAndClose(proxy::socksReply(std::uint8_t(wire::OpenFailure::General)));
            return;
        }
        self->m_timer.cancel();
        --g_pendingSessions;
        SocksUdpRelay::begin(link, std::move(self->m_socket), clientPort);
    });
}

void ProxySession::open(wire::Target target, std::string successReply, std::string toRemote)
{
    m_phase = Phase::Opening;
    m_tunnel->withLink([self = shared_from_this(), target = std::move(target), successReply = std::move(successReply),
                        toRemote = std::move(toRemote)](std::shared_ptr<wire::MuxLink> link) mutable {
        // If the deadline has closed the socket, the write fails and close() finds nothing to do,
        // so the session is not counted down twice.
        if (!link || !self->m_socket.is_open()) {
            self->replyAndClose(self->m_kind == Kind::Http ? std::string(proxy::httpBadGateway) : proxy::socksReply(1));
            return;
        }
        // The opening is over: the request's time limit must not cut an established stream, and
        // the session no longer counts as pending.
        self->m_timer.cancel();
        --g_pendingSessions;
        const Kind kind = self->m_kind;
        // Captures the kind alone, so the stream does not keep the session alive. For SOCKS5 the
        // failure's number is itself the reply code.
        openStream(link, target, std::move(self->m_socket), std::move(successReply), std::move(toRemote), [kind](wire::OpenFailure why) {
            return kind == Kind::Http ? httpFailure(why) : proxy::socksReply(std::uint8_t(why));
        });
    });
}

void ProxySession::replyAndClose(std::string reply)
{
    auto text = std::make_shared<std::string>(std::move(reply));
    // The result of the write does not matter, since the connection closes either way. The
    // deadline keeps running, so a client that does not read its reply cannot hold the session.
    asio::async_write(m_socket, asio::buffer(*text), [self = shared_from_this(), text](const asio::error_code &, std::size_t) { self->close(); });
}

void ProxySession::close()
{
    // A socket already closed or moved away by a handover is not open. This makes a second call
    // harmless, such as from a deadline that expired just before the handover, and keeps the count
    // right.
    if (!m_socket.is_open())
        return;
    asio::error_code ignored;
    m_socket.close(ignored);
    m_timer.cancel();
    --g_pendingSessions;
}
