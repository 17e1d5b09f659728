#pragma once

#include "Frame.h"
#include "TlsSocket.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wire {

class MuxStream;

/**
 * @brief One authenticated TLS connection carrying many streams (both ends of the tunnel).
 *
 * Outgoing frames of all streams are gathered into one buffer and written together, so a busy
 * link writes large TLS records. Each stream may have at most `streamWindow` bytes in flight
 * per direction; the link's own output backlog is bounded too: streams pause reading from
 * their sockets while it is full, and the link stops reading its peer while the peer's own
 * requests (Pings, Opens) have filled it further. A link that hears nothing for three
 * keep-alive periods is closed. Everything runs on one Asio thread; no locks.
 */
class MuxLink : public std::enable_shared_from_this<MuxLink>
{
public:
    struct Callbacks
    {
        /**
         * Relay side: the client asks to connect a stream; answer with `accept` or `refuse`. The
         * id stays taken (and counts against the link's stream cap) until then.
         */
        std::function<void(std::uint32_t id, Target target)> onOpen;
        /** The client asked for a stream that is still being connected to stop. */
        std::function<void(std::uint32_t id)> onOpenCancelled;
        /** Client side: the relay ended the session. */
        std::function<void(Refusal why)> onGoAway;
        /** The link is gone (after every stream was closed); `reason` is for the log. */
        std::function<void(const std::string &reason)> onClosed;
    };

    MuxLink(std::unique_ptr<TlsSocket> tls, Callbacks callbacks, std::chrono::milliseconds keepAlive);
    ~MuxLink();

    void start();
    /** Closes the link and every stream on it; `onClosed` runs once. */
    void close(const std::string &reason);
    bool isOpen() const { return !m_closed; }

    /**
     * Client side: opens a stream to `target` for a local socket. `done` gets none when the
     * relay connected the target, else the reason; then `MuxStream::start` or `reject`.
     * Null on a closed link.
     */
    std::shared_ptr<MuxStream> open(const Target &target, asio::ip::tcp::socket local, std::function<void(std::optional<OpenFailure>)> done);
    /**
     * Relay side: the target of stream `id` is connected. False, and the socket closed, unless
     * `id` awaits its answer on an open link.
     */
    bool accept(std::uint32_t id, asio::ip::tcp::socket target);
    /** Relay side: the target of stream `id`, which awaits its answer, cannot be connected. */
    void refuse(std::uint32_t id, OpenFailure why);
    void goAway(Refusal why);

    /** Streams carried and, on the relay side, those whose targets are still being connected. */
    std::size_t streamCount() const { return m_streams.size() + m_connecting.size(); }

private:
    friend class MuxStream;

    void read();
    bool dispatch(const Frame &frame);
    void send(FrameType type, std::uint32_t stream, std::span<const std::uint8_t> payload = {});
    /** Reads at most `most` bytes (up to a few frames' worth) from the socket straight into Data frames; not flushed. */
    std::size_t sendDataFrom(std::uint32_t stream, asio::ip::tcp::socket &socket, std::size_t most, asio::error_code &error);
    void sendRefused(std::uint32_t id, OpenFailure why);
    void flush();
    bool outputFull() const;
    void waitForRoom(std::shared_ptr<MuxStream> stream);
    void forget(std::uint32_t id);
    void tick();

    std::unique_ptr<TlsSocket> m_tls;
    Callbacks m_callbacks;
    std::chrono::milliseconds m_keepAlive;
    asio::steady_timer m_timer;
    FrameReader m_reader;
    FrameBuffer m_pending;
    FrameBuffer m_writing;
    bool m_writeBusy = false;
    /** Not reading the peer until the output backlog drains. */
    bool m_readPaused = false;
    bool m_closed = false;
    int m_silentTicks = 0;
    std::uint32_t m_nextId = 1;
    std::unordered_map<std::uint32_t, std::shared_ptr<MuxStream>> m_streams;
    std::unordered_map<std::uint32_t, std::function<void(std::optional<OpenFailure>)>> m_opening;
    /** Relay side: streams the client opened whose targets are still being connected. */
    std::unordered_set<std::uint32_t> m_connecting;
    std::vector<std::weak_ptr<MuxStream>> m_waitingForRoom;
};

/**
 * @brief One proxied connection: a local TCP socket joined to a stream of a `MuxLink`.
 * Bytes go both ways until both sides have finished or either side fails.
 */
class MuxStream : public std::enable_shared_from_this<MuxStream>
{
public:
    MuxStream(MuxLink &link, std::uint32_t id, asio::ip::tcp::socket socket);

    /**
     * Starts carrying bytes: `toLocal` is written to the socket first (a proxy's reply),
     * `toRemote` is sent into the stream first (a rewritten request).
     */
    void start(std::string toLocal = {}, std::string toRemote = {});
    /** Writes `reply` to the socket, then closes it (the target could not be reached). */
    void reject(std::string reply);

private:
    friend class MuxLink;

    void readLocal();
    void readReady();
    void received(std::span<const std::uint8_t> bytes);
    bool receiveData(std::span<const std::uint8_t> bytes);
    /** Counts bytes written to the socket and grants the peer more once enough are. */
    void wroteLocal(std::size_t bytes);
    void grant(std::uint32_t bytes);
    void peerFinished();
    void writeLocal();
    void finishIfDone();
    /** Ends the stream at once; `reset` breaks the socket's connection instead of closing it. */
    void abort(bool tellPeer, bool reset = true);

    MuxLink *m_link;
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
