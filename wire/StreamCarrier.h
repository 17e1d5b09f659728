#pragma once

#include "Frame.h"

#include <asio.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace wire {

class MuxStream;

/**
 * Data frames a stream reads from its socket before it lets the other streams have a turn;
 * one system call fills all their payloads.
 */
constexpr std::size_t framesPerRead = 4;

/**
 * @brief What a `MuxStream` needs of the link that carries it: a way out for its frames and
 * word of the link's output backlog. `MuxLink` is the one carrier; the streams see no more of it.
 */
class StreamCarrier
{
public:
    virtual bool isOpen() const = 0;
    /** Queues a frame and starts writing it. */
    virtual void send(FrameType type, std::uint32_t stream, std::span<const std::uint8_t> payload = {}) = 0;
    /**
     * Reads at most `most` bytes (up to `framesPerRead` frames' worth) from the socket straight
     * into Data frames of `stream`; not flushed.
     */
    virtual std::size_t sendDataFrom(std::uint32_t stream, asio::ip::tcp::socket &socket, std::size_t most, asio::error_code &error) = 0;
    virtual void flush() = 0;
    /** Whether the output backlog is so long that streams should stop reading their sockets. */
    virtual bool outputFull() const = 0;
    /** Calls `stream->resumeReading()` once the output backlog has room again. */
    virtual void waitForRoom(std::shared_ptr<MuxStream> stream) = 0;
    /** The stream `id` has ended; its id is free. */
    virtual void forget(std::uint32_t id) = 0;

protected:
    ~StreamCarrier() = default;
};

} // namespace wire
