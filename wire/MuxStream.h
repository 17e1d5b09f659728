#pragma once

#include "Frame.h"
#include "StreamCarrier.h"

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace wire {

/**
 * @brief One proxied connection: a local TCP socket joined to a stream of a `MuxLink`.
 * Bytes go both ways until both sides have finished or either side fails.
 */
class MuxStream : public std::enable_shared_from_this<MuxStream>
{
public:
    MuxStream(StreamCarrier &link, std::uint32_t id, asio::ip::tcp::socket socket);

    /**
     * Starts carrying bytes: `toLocal` is written to the socket first (a proxy's reply),
     * `toRemote` is sent into the stream first (a rewritten request).
     */
    void start(std::string toLocal = {}, std::string toRemote = {});
    /** Writes `reply` to the socket, then closes it (the target could not be reached). */
    void reject(std::string reply);

    // What the link tells the stream of its peer and its output.

    /** A Data frame; false when the peer sent more than its window or sent after its Fin. */
    bool receiveData(std::span<const std::uint8_t> bytes);
    /** A Window frame; false when it grants more than the peer can have outstanding. */
    bool grant(std::uint32_t bytes);
    /** A Fin frame: the peer sends no more. */
    void peerFinished();
    /** The link's output backlog has room again (see `StreamCarrier::waitForRoom`). */
    void resumeReading();
    /** Ends the stream at once; `reset` breaks the socket's connection instead of closing it. */
    void abort(bool tellPeer, bool reset = true);

private:
    void readLocal();
    void readReady();
    /** Counts bytes written to the socket and grants the peer more once enough are. */
    void wroteLocal(std::size_t bytes);
    void writeLocal();
    void finishIfDone();

    StreamCarrier *m_link;
    std::uint32_t m_id;
    asio::ip::tcp::socket m_socket;
    bool m_started = false;
    // Local socket → stream.
    std::uint32_t m_sendWindow = streamWindow;
    bool m_reading = false;
    bool m_localFinished = false;
    // Stream → local socket: bytes wait in `m_inbound` while `m_outbound` is being written.
    std::vector<std::uint8_t> m_inbound;
    std::vector<std::uint8_t> m_outbound;
    std::uint32_t m_ungranted = 0;
    bool m_writingLocal = false;
    bool m_peerFinished = false;
    bool m_localShutDown = false;
    bool m_done = false;
};

} // namespace wire
