/*
 * Sends the DNS queries of many applications over one TCP-style stream to the relay's resolver. A
 * query gets an id of its own and stays in the waiting list until its answer, matched by that id,
 * goes back under the application's id. The stream is one end of a local socket pair whose other
 * end is handed to the link. When it breaks, unanswered queries are sent once more on a new one,
 * and a timer drops those that waited too long.
 */
#include "DnsOverStream.h"

#include "TunnelClient.h"

#include <asio/read.hpp>
#include <asio/write.hpp>

#include <sys/socket.h>
#include <unistd.h>

namespace {

/** A DNS header is 12 bytes; its first two are the id. */
constexpr std::size_t headerSize = 12;
constexpr auto sweepPeriod = std::chrono::seconds(1);

std::uint16_t idOf(std::span<const std::uint8_t> message)
{
    return std::uint16_t(message[0] << 8 | message[1]);
}

} // namespace

DnsOverStream::DnsOverStream(asio::io_context &io, std::weak_ptr<TunnelClient> tunnel, Answer answer)
    : m_io(io), m_tunnel(std::move(tunnel)), m_answer(std::move(answer)), m_sweep(io)
{
}

void DnsOverStream::ask(const capture::Endpoint &client, const capture::Endpoint &server, std::span<const std::uint8_t> query)
{
    // A query shorter than a header has no usable id, and one above 65535 bytes does not fit the
    // two-byte length prefix. Such queries are dropped without an answer.
    if (m_stopped || query.size() < headerSize || query.size() > 0xffff || m_waiting.size() >= maxWaiting)
        return;
    if (!m_stream && !open())
        return;
    // Two applications may pick the same id, so each query gets one that is free here. The search
    // wraps from 65535 to 0.
    std::uint16_t id = m_nextId;
    while (m_waiting.contains(id))
        ++id; // fewer than 65536 wait, so a free one is near
    m_nextId = std::uint16_t(id + 1);
    // Length prefix, new id, then the query without its old id. A 300-byte query starts with 1 and
    // 44 (256 + 44), and the frame is 302 bytes long.
    std::vector<std::uint8_t> framed{std::uint8_t(query.size() >> 8), std::uint8_t(query.size() & 0xff), std::uint8_t(id >> 8), std::uint8_t(id & 0xff)};
    framed.insert(framed.end(), query.begin() + 2, query.end());
    send(framed);
    // The frame is kept for a possible resend. It is moved only here, after send has queued its
    // own copy.
    m_waiting.emplace(id, Waiting{client, server, idOf(query), std::chrono::steady_clock::now(), std::move(framed), false});
    // The first entry arms the timer, which then rearms itself while queries wait. If the list
    // emptied and refilled before it fired, the new expiry cancels the old wait, so a single timer
    // runs.
    if (m_waiting.size() == 1)
        sweep();
}

bool DnsOverStream::open()
{
    const auto tunnel = m_tunnel.lock();
    int pair[2];
    if (!tunnel || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // Handlers of the previous stream carry the older number and return, so its aborted read
    // cannot tear down the new stream.
    ++m_generation;
    m_stream = std::make_unique<asio::local::stream_protocol::socket>(m_io);
    m_stream->assign(asio::local::stream_protocol(), pair[0]);
    // The link reads, writes and shuts down the other end as it does any application's socket.
    auto streamSide = std::make_shared<asio::ip::tcp::socket>(m_io);
    asio::error_code error;
    // Once this succeeds, the socket owns the descriptor; on failure it has to be closed by hand.
    streamSide->assign(asio::ip::tcp::v4(), pair[1], error);
    if (error) {
        ::close(pair[1]);
        closeStream();
        return false;
    }
    // Queries written before the link is ready wait in the socket pair's buffer. If no link comes,
    // releasing the socket closes that end, and the read started below fails and leads to reopen.
    tunnel->withLink([streamSide](std::shared_ptr<wire::MuxLink> link) {
        if (link)
            openStream(link, {std::string(wire::resolverHost), 53}, std::move(*streamSide), {}, {}, [](wire::OpenFailure) { return std::string(); });
    });
    readLength();
    return true;
}

void DnsOverStream::readLength()
{
    asio::async_read(*m_stream, asio::buffer(m_length), [this, self = shared_from_this(), generation = m_generation](const asio::error_code &error, std::size_t) {
        if (generation != m_generation || m_stopped)
            return; // a stream closed meanwhile
        if (error)
            reopen();
        else
            readAnswer(std::size_t(m_length[0]) << 8 | m_length[1]);
    });
}

void DnsOverStream::readAnswer(std::size_t length)
{
    // One buffer is enough, because the next length is read only after this answer has been
    // handled.
    m_reply.resize(length);
    asio::async_read(*m_stream, asio::buffer(m_reply), [this, self = shared_from_this(), generation = m_generation](const asio::error_code &error, std::size_t) {
        if (generation != m_generation || m_stopped)
            return;
        if (error) {
            reopen();
            return;
        }
        // An answer that is too short, or whose query was already dropped, is skipped. Its bytes
        // have been read, so the stream stays in step with the next length prefix.
        const auto found = m_reply.size() >= headerSize ? m_waiting.find(idOf(m_reply)) : m_waiting.end();
        if (found != m_waiting.end()) {
            // Copied, because erasing the entry would destroy it before the answer is passed on.
            const Waiting waiting = found->second;
            m_waiting.erase(found);
            m_reply[0] = std::uint8_t(waiting.applicationId >> 8);
            m_reply[1] = std::uint8_t(waiting.applicationId & 0xff);
            m_answer(waiting.client, waiting.server, m_reply);
        }
        readLength();
    });
}

void DnsOverStream::send(const std::vector<std::uint8_t> &framed)
{
    // One write runs at a time, since overlapping writes could mix the bytes of two frames.
    m_outgoing.push_back(framed);
    if (!m_writing)
        writeNext();
}

void DnsOverStream::writeNext()
{
    if (m_outgoing.empty() || !m_stream) {
        m_writing = false;
        return;
    }
    m_writing = true;
    // The handler shares the message, so the bytes stay valid until the write completes.
    auto message = std::make_shared<std::vector<std::uint8_t>>(std::move(m_outgoing.front()));
    m_outgoing.erase(m_outgoing.begin());
    asio::async_write(*m_stream, asio::buffer(*message), [this, self = shared_from_this(), message, generation = m_generation](const asio::error_code &error, std::size_t) {
        if (generation != m_generation || m_stopped)
            return;
        if (error)
            reopen();
        else
            writeNext();
    });
}

void DnsOverStream::reopen()
{
    // A resolver may close a connection whenever it likes (RFC 7766): what was not answered is
    // asked once more on a new stream; what is still unanswered then is lost, and the
    // applications ask again.
    auto unanswered = std::move(m_waiting);
    // The waiting list is moved out beforehand because closeStream clears it. Of three unanswered
    // queries, one of them already resent, two go out again.
    closeStream();
    std::erase_if(unanswered, [](const auto &entry) { return entry.second.resent; });
    if (m_stopped || unanswered.empty() || !open())
        return;
    // The id is part of the kept frame, so the entry returns under the same one. Its time of
    // asking is unchanged too, so a resend does not extend the time limit.
    for (auto &[id, waiting] : unanswered) {
        waiting.resent = true;
        send(waiting.framed);
        m_waiting.emplace(id, std::move(waiting));
    }
}

void DnsOverStream::closeStream()
{
    if (m_stream) {
        asio::error_code ignored;
        m_stream->close(ignored);
    }
    m_stream.reset();
    m_outgoing.clear();
    // Reset here because the handler of an unfinished write returns early once a new stream is
    // open, and would leave the flag set and the new queue stuck.
    m_writing = false;
    m_waiting.clear();
}

void DnsOverStream::sweep()
{
    m_sweep.expires_after(sweepPeriod);
    m_sweep.async_wait([this, self = shared_from_this()](const asio::error_code &error) {
        if (error || m_stopped)
            return;
        const auto late = std::chrono::steady_clock::now() - timeLimit;
        // Dropped silently; the application's own retry comes in as a new query.
        std::erase_if(m_waiting, [late](const auto &entry) { return entry.second.asked < late; });
        if (!m_waiting.empty())
            sweep();
    });
}

void DnsOverStream::stop()
{
    // Set before cancelling, so that the aborted handlers see it and do not open the stream again.
    m_stopped = true;
    m_sweep.cancel();
    closeStream();
}
