#include "MuxStream.h"

#include <algorithm>

namespace wire {

MuxStream::MuxStream(StreamCarrier &link, std::uint32_t id, asio::ip::tcp::socket socket)
    : m_link(&link), m_id(id), m_socket(std::move(socket))
{
    asio::error_code ignored;
    m_socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    m_socket.non_blocking(true, ignored);
}

void MuxStream::start(std::string toLocal, std::string toRemote)
{
    if (m_done || m_started)
        return;
    m_started = true;
    for (std::size_t at = 0; at < toRemote.size(); at += maxPayload) {
        const std::size_t length = std::min(maxPayload, toRemote.size() - at);
        m_link->send(FrameType::Data, m_id, {reinterpret_cast<const std::uint8_t *>(toRemote.data()) + at, length});
        m_sendWindow -= std::uint32_t(length);
    }
    if (toLocal.empty()) {
        writeLocal();
    } else {
        m_writingLocal = true;
        auto reply = std::make_shared<std::string>(std::move(toLocal));
        asio::async_write(m_socket, asio::buffer(*reply), [self = shared_from_this(), reply](const asio::error_code &error, std::size_t) {
            self->m_writingLocal = false;
            if (self->m_done)
                return;
            if (error) {
                self->abort(true);
                return;
            }
            self->writeLocal();
        });
    }
    readLocal();
}

void MuxStream::reject(std::string reply)
{
    if (m_done)
        return;
    auto text = std::make_shared<std::string>(std::move(reply));
    asio::async_write(m_socket, asio::buffer(*text), [self = shared_from_this(), text](const asio::error_code &, std::size_t) {
        self->abort(false, false);
    });
}

void MuxStream::resumeReading()
{
    readLocal();
}

void MuxStream::readLocal()
{
    if (m_reading || m_localFinished || m_done || !m_started || m_sendWindow == 0)
        return;
    if (m_link->outputFull()) {
        m_link->waitForRoom(shared_from_this());
        return;
    }
    // Wait for readiness, then read straight into the link's outgoing buffer: no copy, no
    // per-stream read buffer.
    m_reading = true;
    m_socket.async_wait(asio::socket_base::wait_read, [self = shared_from_this()](const asio::error_code &error) {
        self->m_reading = false;
        if (self->m_done)
            return;
        if (error) {
            self->abort(true);
            return;
        }
        self->readReady();
    });
}

void MuxStream::readReady()
{
    // Read until the socket is drained (often its end of input follows the last bytes at once,
    // and then leaves in the same write) or this turn's share is taken.
    for (std::size_t share = framesPerRead * maxPayload; share > 0 && m_sendWindow > 0 && !m_link->outputFull();) {
        asio::error_code error;
        const std::size_t received = m_link->sendDataFrom(m_id, m_socket, std::min<std::size_t>(share, m_sendWindow), error);
        m_sendWindow -= std::uint32_t(received);
        share -= received;
        if (error == asio::error::would_block)
            break;
        if (error == asio::error::eof) {
            m_localFinished = true;
            m_link->send(FrameType::Fin, m_id);
            finishIfDone();
            return;
        }
        if (error) {
            abort(true);
            return;
        }
    }
    m_link->flush();
    readLocal();
}

bool MuxStream::receiveData(std::span<const std::uint8_t> bytes)
{
    if (m_peerFinished || m_inbound.size() + m_outbound.size() + m_ungranted + bytes.size() > streamWindow)
        return false;
    if (bytes.empty() || m_done)
        return true;
    if (m_started && !m_writingLocal && m_inbound.empty()) {
        // A socket that keeps up takes the bytes at once: no copy, no queue, no handler.
        const auto self = shared_from_this(); // a failing write forgets the stream
        asio::error_code error;
        const std::size_t written = m_socket.write_some(asio::buffer(bytes.data(), bytes.size()), error);
        if (error && error != asio::error::would_block) {
            abort(true);
            return true;
        }
        wroteLocal(written);
        bytes = bytes.subspan(written);
        if (bytes.empty())
            return true;
    }
    // One buffer, grown at most to the window: a queued byte costs a byte, whatever the sizes
    // of the frames that carried it.
    const std::size_t needed = m_inbound.size() + bytes.size();
    if (needed > m_inbound.capacity())
        m_inbound.reserve(std::min<std::size_t>(streamWindow, std::max(needed, 2 * m_inbound.capacity())));
    m_inbound.insert(m_inbound.end(), bytes.begin(), bytes.end());
    writeLocal();
    return true;
}

void MuxStream::wroteLocal(std::size_t bytes)
{
    m_ungranted += std::uint32_t(bytes);
    if (m_ungranted >= streamWindow / 4) {
        m_link->send(FrameType::Window, m_id, encodeWindow(m_ungranted));
        m_ungranted = 0;
    }
}

bool MuxStream::grant(std::uint32_t bytes)
{
    if (bytes > streamWindow - m_sendWindow)
        return false;
    m_sendWindow += bytes;
    readLocal();
    return true;
}

void MuxStream::peerFinished()
{
    m_peerFinished = true;
    writeLocal();
}

void MuxStream::writeLocal()
{
    if (m_writingLocal || !m_started || m_done)
        return;
    if (m_inbound.empty()) {
        if (m_peerFinished && !m_localShutDown) {
            asio::error_code ignored;
            m_socket.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
            m_localShutDown = true;
            finishIfDone();
        }
        return;
    }
    m_outbound.swap(m_inbound); // what arrives meanwhile gathers behind it
    m_writingLocal = true;
    asio::async_write(m_socket, asio::buffer(m_outbound), [self = shared_from_this()](const asio::error_code &error, std::size_t written) {
        self->m_writingLocal = false;
        if (self->m_done)
            return;
        if (error) {
            self->abort(true);
            return;
        }
        self->m_outbound.clear();
        if (self->m_inbound.empty()) {
            // Caught up: a stream at rest keeps no buffers.
            std::vector<std::uint8_t>().swap(self->m_inbound);
            std::vector<std::uint8_t>().swap(self->m_outbound);
        }
        self->wroteLocal(written);
        self->writeLocal();
    });
}

void MuxStream::finishIfDone()
{
    if (m_done || !m_localFinished || !m_localShutDown)
        return;
    m_done = true;
    asio::error_code ignored;
    m_socket.close(ignored);
    m_link->forget(m_id);
}

void MuxStream::abort(bool tellPeer, bool reset)
{
    if (m_done)
        return;
    m_done = true;
    // Reset rather than close, so the application sees a broken transfer, not a finished one.
    asio::error_code ignored;
    if (reset)
        m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
    m_socket.close(ignored);
    if (m_link->isOpen()) {
        if (tellPeer)
            m_link->send(FrameType::Reset, m_id);
        m_link->forget(m_id);
    }
}

} // namespace wire
