#include "TlsSocket.h"

#include "SocketBio.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <utility>

namespace wire {
namespace {

/** Before each OpenSSL call, so that its verdict is not mixed with an earlier one's. */
void clearErrors()
{
    ERR_clear_error();
    errno = 0;
}

/** Written records gather up to this size before they go out in one system call. */
constexpr long writeBufferSize = 256 * 1024;
/**
 * One system call takes up to this much from the socket; OpenSSL then takes each record's
 * header and body from the inbox. (OpenSSL's own read-ahead would do the same, but moves the
 * unread rest of its buffer to the front at every record: quadratic in the buffer's size.)
 */
constexpr std::size_t readBufferSize = 256 * 1024;

int clampedSize(std::size_t size)
{
    return size < std::size_t(INT_MAX) ? int(size) : INT_MAX;
}

} // namespace

TlsSocket::TlsSocket(asio::ip::tcp::socket socket, asio::ssl::context &context)
    : m_socket(std::move(socket)), m_ssl(SSL_new(context.native_handle())), m_inbox(readBufferSize)
{
    if (!m_ssl)
        throw std::bad_alloc();
    // Without partial writes one SSL_write takes the whole buffer, every record of it (with
    // partial writes it returns after each 16 KiB record). A write that must wait is repeated
    // with the same arguments.
    SSL_set_mode(m_ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
}

TlsSocket::TlsSocket(asio::io_context &io, asio::ssl::context &context) : TlsSocket(asio::ip::tcp::socket(io), context) {}

TlsSocket::~TlsSocket()
{
    SSL_free(m_ssl);
}

void TlsSocket::async_handshake(asio::ssl::stream_base::handshake_type type, std::function<void(const asio::error_code &)> done)
{
    asio::error_code error;
    m_socket.non_blocking(true, error);
    // Records come from the inbox; written ones gather in a buffer in front of the socket and
    // leave in one system call (flushed at the end of every write).
    BIO *inbox = error ? nullptr : newInboxBio(m_inbox);
    BIO *socketBio = inbox ? newSocketBio(int(m_socket.native_handle())) : nullptr;
    BIO *buffer = socketBio ? BIO_new(BIO_f_buffer()) : nullptr;
    if (!buffer || BIO_set_write_buffer_size(buffer, writeBufferSize) != 1) {
        BIO_free(inbox);
        BIO_free(socketBio);
        BIO_free(buffer);
        asio::post(get_executor(), [done = std::move(done), error] { done(error ? error : asio::error::no_memory); });
        return;
    }
    SSL_set_bio(m_ssl, inbox, BIO_push(buffer, socketBio));
    if (type == asio::ssl::stream_base::client)
        SSL_set_connect_state(m_ssl);
    else
        SSL_set_accept_state(m_ssl);
    drive(
        [this](asio::error_code &error) {
            clearErrors();
            const int result = SSL_do_handshake(m_ssl);
            return result == 1 ? Step::Done : classify(result, error);
        },
        std::move(done));
}

void TlsSocket::async_read_some(asio::mutable_buffer buffer, Handler done)
{
    auto received = std::make_shared<std::size_t>(0);
    drive(
        [this, buffer, received](asio::error_code &error) {
            if (m_readFailure) {
                error = std::exchange(m_readFailure, {});
                return Step::Failed;
            }
            // One record per SSL_read: go on while records wait in the buffer, so that one
            // completion carries all of them. A successful call leaves no error behind.
            clearErrors();
            do {
                const int result = SSL_read(m_ssl, static_cast<char *>(buffer.data()) + *received, clampedSize(buffer.size() - *received));
                if (result <= 0) {
                    const Step step = classify(result, error);
                    if (*received == 0)
                        return step;
                    // What arrived is handed over first, a failure at the next read.
                    if (step == Step::Failed)
                        m_readFailure = std::exchange(error, {});
                    return Step::Done;
                }
                *received += std::size_t(result);
            } while (*received < buffer.size() && (SSL_has_pending(m_ssl) || BIO_pending(SSL_get_rbio(m_ssl)) > 0));
            return Step::Done;
        },
        [received, done = std::move(done)](const asio::error_code &error) { done(error, *received); });
}

void TlsSocket::async_read_exactly(asio::mutable_buffer buffer, Handler done)
{
    auto received = std::make_shared<std::size_t>(0);
    drive(
        [this, buffer, received](asio::error_code &error) {
            while (*received < buffer.size()) {
                clearErrors();
                const int result = SSL_read(m_ssl, static_cast<char *>(buffer.data()) + *received, clampedSize(buffer.size() - *received));
                if (result <= 0)
                    return classify(result, error);
                *received += std::size_t(result);
            }
            return Step::Done;
        },
        [received, done = std::move(done)](const asio::error_code &error) { done(error, *received); });
}

void TlsSocket::async_write(asio::const_buffer buffer, Handler done)
{
    writeAll(buffer, std::move(done), Handover::Queued);
}

void TlsSocket::write(asio::const_buffer buffer, Handler done)
{
    writeAll(buffer, std::move(done), Handover::DoneInline);
}

void TlsSocket::writeAll(asio::const_buffer buffer, Handler done, Handover handover)
{
    auto written = std::make_shared<std::size_t>(0);
    drive(
        [this, buffer, written](asio::error_code &error) {
            while (*written < buffer.size()) {
                clearErrors();
                const int result = SSL_write(m_ssl, static_cast<const char *>(buffer.data()) + *written, clampedSize(buffer.size() - *written));
                if (result <= 0)
                    return classify(result, error);
                *written += std::size_t(result);
            }
            clearErrors();
            if (BIO_flush(SSL_get_wbio(m_ssl)) == 1)
                return Step::Done;
            if (BIO_should_retry(SSL_get_wbio(m_ssl)))
                return Step::WantWrite;
            error = errno != 0 ? asio::error_code(errno, asio::error::get_system_category()) : asio::error_code(asio::error::broken_pipe);
            return Step::Failed;
        },
        [written, done = std::move(done)](const asio::error_code &error) { done(error, *written); }, handover);
}

void TlsSocket::drive(Attempt attempt, std::function<void(const asio::error_code &)> finished, Handover handover)
{
    // A closed socket's descriptor may already belong to another connection: never touch it.
    asio::error_code error = m_socket.is_open() ? asio::error_code() : asio::error::operation_aborted;
    const Step step = error ? Step::Failed : attempt(error);
    if (step == Step::Done || step == Step::Failed) {
        if (handover == Handover::Inline || (handover == Handover::DoneInline && step == Step::Done))
            finished(error);
        else
            asio::post(get_executor(), [finished = std::move(finished), error] { finished(error); });
        return;
    }
    if (step == Step::WantWrite) {
        m_socket.async_wait(asio::socket_base::wait_write, [this, attempt = std::move(attempt), finished = std::move(finished)](const asio::error_code &error) mutable {
            if (error)
                finished(error);
            else
                drive(std::move(attempt), std::move(finished), Handover::Inline);
        });
        return;
    }
    // Asio's receive needs no re-arming of the descriptor, where a readiness wait would.
    const std::span<char> room = m_inbox.room();
    m_socket.async_receive(asio::buffer(room.data(), room.size()),
                           [this, attempt = std::move(attempt), finished = std::move(finished)](const asio::error_code &error, std::size_t received) mutable {
                               if (error == asio::error::eof) {
                                   m_inbox.ended();
                               } else if (error) {
                                   finished(error);
                                   return;
                               }
                               m_inbox.received(received);
                               drive(std::move(attempt), std::move(finished), Handover::Inline);
                           });
}

TlsSocket::Step TlsSocket::classify(int result, asio::error_code &error)
{
    switch (SSL_get_error(m_ssl, result)) {
    case SSL_ERROR_WANT_READ:
        return Step::WantRead;
    case SSL_ERROR_WANT_WRITE:
        return Step::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
        error = asio::error::eof;
        return Step::Failed;
    case SSL_ERROR_SYSCALL:
        error = errno != 0 ? asio::error_code(errno, asio::error::get_system_category()) : asio::error_code(asio::error::eof);
        return Step::Failed;
    default: {
        const unsigned long code = ERR_get_error();
        if (ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
            error = asio::ssl::error::stream_truncated;
        else
            error = asio::error_code(int(code), asio::error::get_ssl_category());
        return Step::Failed;
    }
    }
}

} // namespace wire
