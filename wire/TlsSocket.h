#pragma once

#include "InboxBio.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <functional>

namespace wire {

/**
 * @brief TLS straight on a non-blocking TCP socket. Asio receives into an inbox that OpenSSL reads
 * its records from, and OpenSSL writes the socket itself through one buffer BIO. Compared with
 * `asio::ssl::stream` this saves a copy and a handler per TLS record, which is most of the
 * tunnel's cost at high rates; receiving through Asio spares the descriptor's re-arming that a
 * readiness wait costs at every read. A read takes up to 256 KiB per system call and hands over
 * every whole record that arrived; written records gather in a 256 KiB buffer that every write
 * flushes. The few bytes OpenSSL may write on its own while reading (a key update's answer) leave
 * with the next write, at the latest the link's next keep-alive.
 *
 * At most one read and one write may be under way at a time. The object must outlive its
 * handlers (each user keeps its owner alive in its handlers).
 */
class TlsSocket
{
public:
    using Handler = std::function<void(const asio::error_code &error, std::size_t bytes)>;

    TlsSocket(asio::ip::tcp::socket socket, asio::ssl::context &context);
    TlsSocket(asio::io_context &io, asio::ssl::context &context);
    ~TlsSocket();
    TlsSocket(const TlsSocket &) = delete;
    TlsSocket &operator=(const TlsSocket &) = delete;

    asio::ip::tcp::socket &lowest_layer() { return m_socket; }
    SSL *native_handle() { return m_ssl; }
    asio::any_io_executor get_executor() { return m_socket.get_executor(); }

    /** Runs the TLS handshake on the connected socket. */
    void async_handshake(asio::ssl::stream_base::handshake_type type, std::function<void(const asio::error_code &)> done);
    /** Reads what is there, at least one byte; every whole record that arrived, as far as `buffer` holds. */
    void async_read_some(asio::mutable_buffer buffer, Handler done);
    /** Reads exactly the buffer's size. */
    void async_read_exactly(asio::mutable_buffer buffer, Handler done);
    /** Writes the whole buffer. */
    void async_write(asio::const_buffer buffer, Handler done);
    /** `async_write`, except that `done` runs before this returns when the socket takes the
     *  whole buffer at once: no turn of the event loop for the common case of a ready socket. */
    void write(asio::const_buffer buffer, Handler done);

private:
    enum class Step { Done, WantRead, WantWrite, Failed };
    using Attempt = std::function<Step(asio::error_code &error)>;
    /** How `drive` hands over a result that its attempt has at once. */
    enum class Handover {
        Queued, ///< through the executor's queue, so that read loops do not recurse
        DoneInline, ///< a success directly, a failure through the queue
        Inline, ///< directly: called from this socket's own handler, with nothing above to protect
    };

    /** Runs `attempt` until it is done, waiting for the socket in between. */
    void drive(Attempt attempt, std::function<void(const asio::error_code &)> finished, Handover handover = Handover::Queued);
    void writeAll(asio::const_buffer buffer, Handler done, Handover handover);
    Step classify(int result, asio::error_code &error);

    asio::ip::tcp::socket m_socket;
    SSL *m_ssl;
    Inbox m_inbox;
    /** A read's failure that came after some bytes: reported by the next read. */
    asio::error_code m_readFailure;
};

} // namespace wire
