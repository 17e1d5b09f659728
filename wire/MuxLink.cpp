/*
 * Carries TCP streams and datagram associations over one TLS connection. Received bytes pass
 * through the frame reader to dispatch, which calls the streams, the associations or the owner's
 * callbacks. Outgoing frames gather in m_pending, and flush swaps them into m_writing, so one
 * write runs at a time. A set onOpen callback marks the relay's side, an unset one the client's.
 * No lock guards this state, so calls and completion handlers must not overlap. Once shutDown has
 * set m_closed, later calls and handlers do no more work on the link.
 */
#include "MuxLink.h"

#include "LinkLog.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <array>

namespace wire {
namespace {

/** What a relay that carries datagrams offers in its feature answer. */
constexpr std::uint8_t datagramFeatures = std::uint8_t(Feature::Datagrams) | std::uint8_t(Feature::DatagramRefusals);
/** Output backlog above which streams stop reading from their sockets. */
constexpr std::size_t outputHighWater = 1024 * 1024;
/**
 * Output backlog at which the link stops reading its peer. The streams' own data stays below
 * `outputHighWater` and one stream's share of a read; only a peer that asks for answers
 * (Pongs, Refused) faster than it reads them gets here. So a link holds at most twice this and
 * a read's worth: the backlog and the write under way.
 */
constexpr std::size_t readPauseMark = 2 * outputHighWater;
// Received bytes reset the count, so the link closes after two to three keep-alive intervals of
// silence: with 10 s ticks, between 20 and 30 s after the last bytes.
constexpr int silentTicksLimit = 3;

std::string describe(const asio::error_code &error)
{
    // A peer that goes away can show up as an orderly end, as a TLS stream cut without
    // close_notify or as a TCP reset; all three give one reason.
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated || error == asio::error::connection_reset)
        return "the peer closed the link";
    if (error.category() == asio::error::get_ssl_category())
        return "TLS failed: " + error.message();
    return error.message();
}

std::string peerOf(TlsSocket &tls)
{
    asio::error_code unknown;
    // Asked once, at construction, because a closed socket has no remote endpoint to name. The
    // overload with an error code keeps a peer that is already gone from throwing.
    const auto endpoint = tls.lowest_layer().remote_endpoint(unknown);
    return unknown ? std::string("an unknown peer") : endpointText(endpoint);
}

} // namespace

// The peer name and the timer read *m_tls, not the moved-from parameter, so m_tls must stay
// declared before m_peer and m_timer in the class: members initialise in declaration order.
MuxLink::MuxLink(std::unique_ptr<TlsSocket> tls, Callbacks callbacks, std::chrono::milliseconds keepAlive,
                 std::shared_ptr<TrafficCount> traffic)
    : m_tls(std::move(tls))
    , m_peer(peerOf(*m_tls))
    , m_callbacks(std::move(callbacks))
    , m_keepAlive(keepAlive)
    , m_traffic(std::move(traffic))
    , m_timer(m_tls->get_executor())
{
}

MuxLink::~MuxLink() = default;

// Call once, when a shared_ptr owns the link: read() and tick() take shared_from_this(), which
// throws without an owner. A second call would put two reads on the same reader.
void MuxLink::start()
{
    SSL *ssl = m_tls->native_handle();
    logDebug("Link with ", m_peer, " up: ", SSL_get_version(ssl), " ", SSL_get_cipher_name(ssl), ", tunnel protocol ", protocolVersion);
    read();
    tick();
    if (!m_callbacks.onOpen)
        send(FrameType::Ping, 0, featureQuery); // a client asks the relay what it carries
}

void MuxLink::close(const std::string &reason)
{
    if (m_closed)
        return;
    logDebug("Link with ", m_peer, " closed: ", reason, "; ", streamCount(), " streams were open");
    shutDown(reason);
}

void MuxLink::breakOff(std::string_view violation)
{
    if (m_closed)
        return;
    logWarning("Link with ", m_peer, " closed: the peer broke the tunnel protocol: ", violation);
    shutDown("the peer broke the tunnel protocol");
}

void MuxLink::shutDown(const std::string &reason)
{
    // Set before anything else, so that a stream or callback that calls back into the link during
    // the teardown finds it closed and cannot start a second one.
    m_closed = true;
    m_timer.cancel();
    asio::error_code ignored;
    m_tls->lowest_layer().close(ignored);
    // Moved out first: a stream that calls forget() from abort() then erases from the emptied
    // member and not from the map this loop walks. Callbacks still waiting in m_opening are
    // dropped uncalled, so their owners learn of the end through onClosed, which runs last.
    auto streams = std::move(m_streams);
    m_streams.clear();
    m_opening.clear();
    m_connecting.clear();
    m_waitingForRoom.clear();
    for (auto &[id, stream] : streams)
        stream->abort(false);
    m_associations.closeAll();
    if (m_callbacks.onClosed)
        m_callbacks.onClosed(reason);
}

// On a closed link this returns null and does not call `done`. Otherwise the stream comes back
// unstarted, and `done` runs when the relay's Opened or Refused arrives.
std::shared_ptr<MuxStream> MuxLink::open(const Target &target, asio::ip::tcp::socket local, std::function<void(std::optional<OpenFailure>)> done)
{
    const std::uint32_t id = m_nextId;
    m_nextId += 2; // client streams are odd; 2^31 of them outlast any link
    if (m_closed)
        return nullptr; // the socket closes with it
    logDebug("Link with ", m_peer, ": stream ", id, " opening to ", HostAndPort{target.host, target.port});
    auto stream = addStream(id, std::move(local));
    m_opening.emplace(id, std::move(done));
    send(FrameType::Open, id, encode(target));
    return stream;
}

bool MuxLink::accept(std::uint32_t id, asio::ip::tcp::socket target)
{
    // Erasing the id is also the test: a Reset that came while the target was being connected has
    // already removed it, so the late socket is turned away. A second accept or refuse for one id
    // fails the same way.
    if (m_closed || m_connecting.erase(id) == 0)
        return false; // the socket closes as it goes out of scope
    auto stream = addStream(id, std::move(target));
    // Opened must be queued before the stream starts, or the stream's first Data could go out
    // ahead of it.
    send(FrameType::Opened, id);
    stream->start();
    return true;
}

std::shared_ptr<MuxStream> MuxLink::addStream(std::uint32_t id, asio::ip::tcp::socket socket)
{
    auto stream = std::make_shared<MuxStream>(static_cast<StreamCarrier &>(*this), id, std::move(socket));
    m_streams.emplace(id, stream);
    return stream;
}

void MuxLink::refuse(std::uint32_t id, OpenFailure why)
{
    if (m_connecting.erase(id) > 0)
        sendRefused(id, why);
}

// Apart from refuse(), for Opens turned down in dispatch() before their id enters m_connecting.
void MuxLink::sendRefused(std::uint32_t id, OpenFailure why)
{
    send(FrameType::Refused, id, encode(why));
}

// `ready` may run before this returns, as it does on a closed or full link, so it must not count
// on the caller having the id yet.
std::uint32_t MuxLink::openAssociation(DatagramHandlers handlers, std::function<void(std::optional<OpenFailure>)> ready)
{
    const std::uint32_t id = m_associations.nextId();
    if (m_closed || m_associations.full()) {
        ready(OpenFailure::General);
        return id;
    }
    m_associations.add(id); // the id counts against the cap from now; its handlers once it is open
    m_associations.whenFeaturesKnown([this, id, handlers = std::move(handlers), ready = std::move(ready)](bool carried) mutable {
        if (!m_associations.contains(id)) {
            ready(OpenFailure::General); // closed meanwhile, or the link ended
        } else if (!carried) {
            m_associations.remove(id);
            ready(OpenFailure::CommandNotSupported);
        } else {
            // Read before the next line moves the handlers away. The option byte goes out just to
            // a relay that offers refusals; otherwise the payload stays empty.
            const bool askRefusals = handlers.onRefused && m_associations.peerOffers(Feature::DatagramRefusals);
            m_associations.setHandlers(id, std::move(handlers));
            if (askRefusals)
                send(FrameType::OpenAssociation, id, std::array{std::uint8_t(AssociationOption::ReportRefusals)});
            else
                send(FrameType::OpenAssociation, id);
            ready(std::nullopt);
        }
    });
    return id;
}

bool MuxLink::acceptAssociation(std::uint32_t id, DatagramHandlers handlers)
{
    return !m_closed && m_associations.setHandlers(id, std::move(handlers));
}

bool MuxLink::sendDatagram(std::uint32_t id, const Target &peer, std::span<const std::uint8_t> bytes)
{
    // Datagrams are dropped rather than queued when the backlog is full. A client must also have
    // learnt that the relay carries them; a relay needs no such check, as the client opened the
    // association.
    if (m_closed || outputFull() || !m_associations.contains(id) || (!m_callbacks.onOpen && !m_associations.peerCarriesDatagrams()))
        return false;
    if (!appendDatagram(m_pending, id, peer, bytes))
        return false;
    // Counted after the append succeeded, and by the datagram's own bytes, without address or
    // frame header.
    if (m_traffic)
        TrafficCount::add(m_traffic->sent, bytes.size());
    flush();
    return true;
}

bool MuxLink::refuseDatagram(std::uint32_t id, const Target &destination)
{
    // Sent just for associations whose OpenAssociation asked for reports, and dropped when the
    // backlog is full, so refusals do not add to it without bound.
    if (m_closed || outputFull() || !m_associations.reportsRefusals(id))
        return false;
    send(FrameType::DatagramRefused, id, encode(destination));
    return true;
}

void MuxLink::closeAssociation(std::uint32_t id, OpenFailure why)
{
    // An association the peer closed has already been removed in dispatchAssociation, so closing
    // it here sends no CloseAssociation in return.
    if (m_associations.remove(id) && !m_closed)
        send(FrameType::CloseAssociation, id, encode(why));
}

// Like dispatch(), returns null when the frame was handled or may be ignored, and otherwise the
// violation for which read() breaks off the link.
const char *MuxLink::dispatchAssociation(const Frame &frame)
{
    switch (frame.type) {
    case FrameType::OpenAssociation:
        if (!m_callbacks.onOpen)
            return "an OpenAssociation from the relay";
        if (m_associations.contains(frame.stream))
            return "an OpenAssociation for an association id in use";
        if (frame.payload.size() > 1)
            return "a malformed OpenAssociation";
        if (!m_callbacks.onOpenAssociation) {
            send(FrameType::CloseAssociation, frame.stream, encode(OpenFailure::CommandNotSupported));
        } else if (m_associations.full()) {
            logDebug("Link with ", m_peer, ": association ", frame.stream, " refused: the link carries its most, ", maxAssociations);
            send(FrameType::CloseAssociation, frame.stream, encode(OpenFailure::General));
        } else {
            // An empty payload means no options, and other bits in the byte are ignored. The
            // association is added before the callback, so the owner can call acceptAssociation
            // from within it.
            const bool reportRefusals = !frame.payload.empty() && (frame.payload[0] & std::uint8_t(AssociationOption::ReportRefusals)) != 0;
            m_associations.add(frame.stream, {}, reportRefusals);
            m_callbacks.onOpenAssociation(frame.stream);
        }
        return nullptr;
    case FrameType::Datagram: {
        const DatagramHandlers *handlers = m_associations.find(frame.stream);
        if (!handlers)
            return nullptr; // an association this side has closed meanwhile
        const auto datagram = decodeDatagram(frame.payload);
        if (!datagram)
            return "a malformed Datagram";
        if (m_traffic)
            TrafficCount::add(m_traffic->received, datagram->bytes.size());
        if (handlers->onDatagram)
            handlers->onDatagram(datagram->peer, datagram->bytes);
        return nullptr;
    }
    case FrameType::CloseAssociation:
        // Removed before onClosed runs, so a closeAssociation call from that handler finds nothing
        // and sends nothing back.
        if (auto handlers = m_associations.remove(frame.stream); handlers && handlers->onClosed)
            handlers->onClosed(decodeRefused(frame.payload));
        return nullptr;
    case FrameType::DatagramRefused: {
        if (m_callbacks.onOpen)
            return "a DatagramRefused from the client";
        const auto destination = decodeTarget(frame.payload);
        if (!destination)
            return "a malformed DatagramRefused";
        if (const DatagramHandlers *handlers = m_associations.find(frame.stream); handlers && handlers->onRefused)
            handlers->onRefused(*destination);
        return nullptr;
    }
    default:
        return "a frame of an unknown type";
    }
}

void MuxLink::answerPing(std::span<const std::uint8_t> payload)
{
    // The query counts as a question on the relay's side alone; other Pings are echoed, cut to 8
    // bytes, so a 100-byte Ping cannot draw a 100-byte Pong.
    const bool featureQuestion = m_callbacks.onOpen && std::equal(payload.begin(), payload.end(), featureQuery.begin(), featureQuery.end());
    if (featureQuestion)
        send(FrameType::Pong, 0, featureAnswer(m_callbacks.onOpenAssociation ? datagramFeatures : 0));
    else
        send(FrameType::Pong, 0, payload.subspan(0, std::min<std::size_t>(payload.size(), 8)));
}

// Queues the frame and leaves the link open. A close() straight after it can cut the frame off,
// because shutDown closes the socket without waiting for a write.
void MuxLink::goAway(Refusal why)
{
    logDebug("Link with ", m_peer, ": GoAway sent: ", describe(why));
    send(FrameType::GoAway, 0, encode(why));
}

void MuxLink::read()
{
    const auto space = m_reader.space();
    m_tls->async_read_some(asio::buffer(space.data(), space.size()), [self = shared_from_this()](const asio::error_code &error, std::size_t received) {
        if (self->m_closed)
            return;
        if (error) {
            self->close(describe(error));
            return;
        }
        self->m_silentTicks = 0;
        self->m_reader.commit(received);
        while (const auto frame = self->m_reader.next()) {
            if (const char *violation = self->dispatch(*frame)) {
                self->breakOff(violation);
                return;
            }
            // A frame can close the link, through GoAway or a callback that calls close(); the
            // frames still in the reader must then not be handled.
            if (self->m_closed)
                return;
        }
        if (self->m_reader.failed()) {
            self->breakOff("a frame of an unknown type or with an oversized payload");
            return;
        }
        // send() flushes whenever no write runs, so a backlog this large has a write under way,
        // and its written() resumes the read. While paused, nothing resets m_silentTicks: a peer
        // that keeps taking no output is closed by tick().
        if (self->m_pending.size() >= readPauseMark) {
            self->m_readPaused = true; // the next finished write reads on
            return;
        }
        self->read();
    });
}

const char *MuxLink::dispatch(const Frame &frame)
{
    const auto found = m_streams.find(frame.stream);
    // Stream stays null for ids not in the map. Data, Window and Fin for them are ignored, since
    // the peer may have sent them before it learnt that the stream was gone.
    MuxStream *stream = (frame.stream != 0 && found != m_streams.end()) ? found->second.get() : nullptr;
    switch (frame.type) {
    case FrameType::Data:
        if (stream && m_traffic)
            TrafficCount::add(m_traffic->received, frame.payload.size());
        return !stream || stream->receiveData(frame.payload) ? nullptr : "Data beyond the stream's window or after its Fin";
    case FrameType::Window: {
        const auto bytes = decodeWindow(frame.payload);
        if (!bytes)
            return "a Window frame of the wrong size";
        return !stream || stream->grant(*bytes) ? nullptr : "a Window grant beyond the bytes in flight";
    }
    case FrameType::Fin:
        if (stream)
            stream->peerFinished();
        return nullptr;
    case FrameType::Reset:
        // An id still connecting has no stream yet; erasing it makes a later accept() return
        // false.
        if (stream)
            stream->abort(false);
        else if (m_connecting.erase(frame.stream) > 0 && m_callbacks.onOpenCancelled)
            m_callbacks.onOpenCancelled(frame.stream);
        return nullptr;
    case FrameType::Open: {
        if (!m_callbacks.onOpen)
            return "an Open from the relay";
        if (frame.stream % 2 == 0)
            return "an Open with an even stream id";
        // An id in use, connected or still connecting, would leave two streams for one id.
        if (found != m_streams.end() || m_connecting.contains(frame.stream))
            return "an Open for a stream id in use";
        auto target = decodeTarget(frame.payload);
        if (!target) {
            logDebug("Link with ", m_peer, ": stream ", frame.stream, " refused: its target is malformed");
            // Connecting ids count too, or a peer could pass the limit with Opens that are still
            // waiting for their targets. This and a malformed target refuse the one stream and
            // keep the link.
            sendRefused(frame.stream, OpenFailure::AddressNotSupported);
        } else if (m_streams.size() + m_connecting.size() >= maxStreamsPerLink) {
            logDebug("Link with ", m_peer, ": stream ", frame.stream, " refused: the link carries its most streams, ", maxStreamsPerLink);
            sendRefused(frame.stream, OpenFailure::General);
        } else {
            // Inserted before the callback, which may call accept() or refuse() at once; both need
            // the id to be here.
            m_connecting.insert(frame.stream);
            m_callbacks.onOpen(frame.stream, std::move(*target));
        }
        return nullptr;
    }
    case FrameType::Opened:
    case FrameType::Refused: {
        const auto waiting = m_opening.find(frame.stream);
        if (waiting == m_opening.end())
            return nullptr;
        // Taken out before the call, because `done` may open another stream or close the link and
        // so change m_opening under the iterator.
        auto done = std::move(waiting->second);
        m_opening.erase(waiting);
        std::optional<OpenFailure> failure;
        if (frame.type == FrameType::Refused) {
            failure = decodeRefused(frame.payload);
            logDebug("Link with ", m_peer, ": stream ", frame.stream, " refused: ", describe(*failure), " (", int(*failure), ")");
        } else {
            logDebug("Link with ", m_peer, ": stream ", frame.stream, " opened");
        }
        done(failure);
        return nullptr;
    }
    case FrameType::Ping:
        answerPing(frame.payload);
        return nullptr;
    case FrameType::Pong:
        // The answer to the feature query; an older relay echoes the query itself: no features.
        if (!m_callbacks.onOpen && !m_associations.featuresKnown()) {
            if (const auto features = decodeFeatureAnswer(frame.payload))
                m_associations.setPeerFeatures(*features);
            else if (std::equal(frame.payload.begin(), frame.payload.end(), featureQuery.begin(), featureQuery.end()))
                m_associations.setPeerFeatures(0);
        }
        return nullptr;
    case FrameType::OpenAssociation:
    case FrameType::Datagram:
    case FrameType::CloseAssociation:
    case FrameType::DatagramRefused:
        return dispatchAssociation(frame);
    case FrameType::GoAway: {
        const Refusal why = decodeGoAway(frame.payload);
        // Called before close(), so the owner knows the refusal by the time onClosed runs.
        if (m_callbacks.onGoAway)
            m_callbacks.onGoAway(why);
        close("GoAway received: " + std::string(describe(why)) + " (" + std::to_string(int(why)) + ")");
        return nullptr;
    }
    case FrameType::Hello:
    case FrameType::Welcome:
        return "a handshake frame on a running link";
    }
    return "a frame of an unknown type";
}

void MuxLink::send(FrameType type, std::uint32_t stream, std::span<const std::uint8_t> payload)
{
    if (m_closed)
        return;
    // Data read through sendDataFrom is counted there and does not pass here, so no byte counts
    // twice.
    if (type == FrameType::Data && m_traffic)
        TrafficCount::add(m_traffic->sent, payload.size());
    appendFrame(m_pending, type, stream, payload);
    flush();
}

void MuxLink::flush()
{
    if (m_writeBusy || m_pending.empty() || m_closed)
        return;
    // The write reads m_writing until written() runs, so it must not change meanwhile; new frames
    // go to m_pending, which is free to reallocate. The swap lets both buffers keep their
    // capacity.
    m_writing.swap(m_pending);
    m_pending.clear();
    // Set before the write, since written() may run inside that call and clear it; set afterwards,
    // it would stay true and block later flushes.
    m_writeBusy = true;
    // A ready socket takes it all at once and `written` runs right here: what it resumes reads
    // asynchronously, so this nests at most once.
    m_tls->write(asio::buffer(m_writing), [self = shared_from_this()](const asio::error_code &error, std::size_t) { self->written(error); });
}

void MuxLink::written(const asio::error_code &error)
{
    m_writeBusy = false;
    if (m_closed)
        return;
    if (error) {
        close(describe(error));
        return;
    }
    m_writing.clear();
    if (m_readPaused) {
        m_readPaused = false; // what the peer asked for is on its way
        read();
    }
    if (!outputFull() && !m_waitingForRoom.empty()) {
        // Moved out because a resumed stream may fill the output and call waitForRoom again, which
        // would grow the list during the loop. The entries are weak, so a stream that has ended is
        // skipped.
        const auto waiting = std::move(m_waitingForRoom);
        m_waitingForRoom.clear();
        for (const auto &weak : waiting) {
            if (const auto stream = weak.lock())
                stream->resumeReading();
        }
    }
    // Sends what gathered during the finished write; if a resumed stream has already started the
    // next one, this does nothing.
    flush();
}

// Reads from the socket straight into the output buffer, leaving gaps for the frame headers, so
// the data needs no second copy. It does not flush: the frames leave with the next flush().
std::size_t MuxLink::sendDataFrom(std::uint32_t stream, asio::ip::tcp::socket &socket, std::size_t most, asio::error_code &error)
{
    if (m_closed) {
        error = asio::error::operation_aborted;
        return 0;
    }
    // Room for whole frames back to back; the read fills their payloads in order, so every
    // frame but the last one used is full.
    constexpr std::size_t frameSize = headerSize + maxPayload;
    most = std::min(most, framesPerRead * maxPayload);
    const std::size_t start = m_pending.size();
    // Rounds up to one header per started frame. If maxPayload were 1000, `most` = 2500 would
    // reserve 3 headers and 2500 bytes; a read of 1200 would then get headers for 1000 and 200,
    // and the rest would be trimmed.
    m_pending.resize(start + (most + maxPayload - 1) / maxPayload * headerSize + most);
    std::array<asio::mutable_buffer, framesPerRead> payloads{};
    for (std::size_t i = 0; i * maxPayload < most; ++i)
        payloads[i] = asio::buffer(m_pending.data() + start + i * frameSize + headerSize, std::min(maxPayload, most - i * maxPayload));
    const std::size_t received = socket.read_some(payloads, error);
    std::size_t end = start;
    for (std::size_t left = received; left > 0;) {
        const std::size_t length = std::min(left, maxPayload);
        writeHeader(m_pending.data() + end, FrameType::Data, stream, length);
        end += headerSize + length;
        left -= length;
    }
    // With nothing received, as on an error, `end` equals `start` and the buffer returns to its
    // former size.
    m_pending.resize(end);
    if (m_traffic)
        TrafficCount::add(m_traffic->sent, received);
    return received;
}

bool MuxLink::outputFull() const
{
    // Leaves out m_writing, so up to one more swapped-out backlog may be in memory.
    return m_pending.size() >= outputHighWater;
}

void MuxLink::waitForRoom(std::shared_ptr<MuxStream> stream)
{
    m_waitingForRoom.push_back(stream);
}

void MuxLink::forget(std::uint32_t id)
{
    m_streams.erase(id);
    // Drops a waiting open() callback uncalled; a late Opened or Refused for the id is then
    // ignored.
    m_opening.erase(id);
}

void MuxLink::tick()
{
    m_timer.expires_after(m_keepAlive);
    m_timer.async_wait([self = shared_from_this()](const asio::error_code &error) {
        // Cancelling gives an error here, but a wait that had already expired arrives without one,
        // so m_closed is checked as well.
        if (error || self->m_closed)
            return;
        if (++self->m_silentTicks >= silentTicksLimit) {
            self->close("the peer went silent");
            return;
        }
        // The content does not matter to the keep-alive: whatever bytes arrive reset the count in
        // read().
        const std::array<std::uint8_t, 8> nonce{};
        self->send(FrameType::Ping, 0, nonce);
        self->tick();
    });
}

} // namespace wire
