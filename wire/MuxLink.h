#pragma once

#include "AssociationTable.h"
#include "Frame.h"
#include "MuxStream.h"
#include "StreamCarrier.h"
#include "TlsSocket.h"
#include "TrafficCount.h"

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace wire {

/**
 * @brief One authenticated TLS connection carrying many streams (both ends of the tunnel).
 *
 * Outgoing frames of all streams are gathered into one buffer and written together, so a busy
 * link writes large TLS records. Each stream may have at most `streamWindow` bytes in flight
 * per direction; the link's own output backlog is bounded too: streams pause reading from
 * their sockets while it is full, and the link stops reading its peer while the peer's own
 * requests (Pings, Opens) have filled it further. A link that hears nothing for three
 * keep-alive periods is closed. Everything runs on one Asio thread; no locks.
 *
 * Its streams reach it only as their `StreamCarrier` (a private base: that side is theirs
 * alone), and it reaches them only through their interface for the link.
 *
 * It also carries datagram associations (`openAssociation`, `sendDatagram`): no window and no
 * queue of their own; a datagram that finds the output backlog full is dropped, as a network
 * would drop it. A client link asks the relay for its features when it starts and opens
 * associations only once the relay said it carries them.
 */
class MuxLink final : public std::enable_shared_from_this<MuxLink>, private StreamCarrier
{
public:
    struct Callbacks
    {
        /**
         * Relay side: the client asks to connect a stream; answer with `accept` or `refuse`. The
         * id stays taken (and counts against the link's stream cap) until then.
         */
        std::function<void(std::uint32_t id, Target target)> onOpen;
        /**
         * Relay side: the client opens datagram association `id`; answer at once with
         * `acceptAssociation` or `closeAssociation`. Unset: the relay carries no datagrams and
         * says so in its feature answer.
         */
        std::function<void(std::uint32_t id)> onOpenAssociation;
        /** The client asked for a stream that is still being connected to stop. */
        std::function<void(std::uint32_t id)> onOpenCancelled;
        /** Client side: the relay ended the session. */
        std::function<void(Refusal why)> onGoAway;
        /** The link is gone (after every stream was closed); `reason` is for the log. */
        std::function<void(const std::string &reason)> onClosed;
    };

    /** `traffic`, if given, counts the payload bytes of every stream the link carries. */
    MuxLink(std::unique_ptr<TlsSocket> tls, Callbacks callbacks, std::chrono::milliseconds keepAlive,
            std::shared_ptr<TrafficCount> traffic = nullptr);
    ~MuxLink();

    void start();
    /** Closes the link and every stream on it; `onClosed` runs once. */
    void close(const std::string &reason);
    bool isOpen() const override { return !m_closed; }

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

    /**
     * Client side: opens a datagram association and returns its id. `ready` gets none once the
     * relay is known to carry datagrams and the association is open (then `sendDatagram` may
     * use the id), else why not: `CommandNotSupported` from a relay that carries none (an older
     * one included), `General` past `maxAssociations` or when the link ends first. Until it is
     * closed, `handlers` hear the replies and the association's end.
     */
    std::uint32_t openAssociation(DatagramHandlers handlers, std::function<void(std::optional<OpenFailure>)> ready);
    /** Relay side: serves association `id` (from `onOpenAssociation`); false for an id the link does not hold. */
    bool acceptAssociation(std::uint32_t id, DatagramHandlers handlers);
    /**
     * Queues one datagram of association `id` to (client side) or from (relay side) `peer`.
     * False when it was dropped: the output backlog is full, the association is not open, or
     * the datagram is longer than `maxDatagram`.
     */
    bool sendDatagram(std::uint32_t id, const Target &peer, std::span<const std::uint8_t> bytes);
    /**
     * Relay side: tells association `id` that the policy refused `destination`, when it asked
     * to hear so. False when nothing was sent: not asked, or the output backlog is full.
     */
    bool refuseDatagram(std::uint32_t id, const Target &destination);
    /** Ends association `id` from this side and tells the peer `why`; its handlers hear nothing more. */
    void closeAssociation(std::uint32_t id, OpenFailure why);
    /** Associations carried, those waiting for the relay's feature answer included. */
    std::size_t associationCount() const { return m_associations.size(); }

    /** Streams carried and, on the relay side, those whose targets are still being connected. */
    std::size_t streamCount() const { return m_streams.size() + m_connecting.size(); }
    /** The peer's address and port, as the log names it. */
    const std::string &peer() const { return m_peer; }

private:
    // StreamCarrier: the streams' side.
    void send(FrameType type, std::uint32_t stream, std::span<const std::uint8_t> payload = {}) override;
    std::size_t sendDataFrom(std::uint32_t stream, asio::ip::tcp::socket &socket, std::size_t most, asio::error_code &error) override;
    void flush() override;
    bool outputFull() const override;
    void waitForRoom(std::shared_ptr<MuxStream> stream) override;
    void forget(std::uint32_t id) override;

    std::shared_ptr<MuxStream> addStream(std::uint32_t id, asio::ip::tcp::socket socket);
    void read();
    /** A write of `m_writing` ended: frees the buffer, resumes what waited for room, writes on. */
    void written(const asio::error_code &error);
    /** Carries out one frame of the peer; what it breaks of the protocol, or null. */
    const char *dispatch(const Frame &frame);
    /** Closes the link on a peer that broke the protocol, with a warning saying how. */
    void breakOff(std::string_view violation);
    void shutDown(const std::string &reason);
    void sendRefused(std::uint32_t id, OpenFailure why);
    /** The datagram frames of the peer; what they break of the protocol, or null. */
    const char *dispatchAssociation(const Frame &frame);
    void answerPing(std::span<const std::uint8_t> payload);
    void tick();

    std::unique_ptr<TlsSocket> m_tls;
    std::string m_peer;
    Callbacks m_callbacks;
    std::chrono::milliseconds m_keepAlive;
    std::shared_ptr<TrafficCount> m_traffic;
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
    AssociationTable m_associations;
};

} // namespace wire
