#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/**
 * The frames of the tunnel between the tunnel service and a relay, carried inside one TLS
 * connection: a 7-byte header (type, stream id, payload length, big-endian) and at most
 * `maxPayload` bytes. docs/tunnel-protocol.md describes the protocol.
 */
namespace wire {

enum class FrameType : std::uint8_t {
    Hello = 1,   ///< client → relay, stream 0: device, code, time, sign, session token
    Welcome = 2, ///< relay → client, stream 0: admitted (with a session token) or refused
    Open = 3,    ///< client → relay: connect this stream to a target
    Opened = 4,  ///< relay → client: the target is connected
    Refused = 5, ///< relay → client: the target could not be connected (SOCKS5 reply code)
    Data = 6,    ///< stream bytes, counted against the receiver's window
    Window = 7,  ///< the receiver took this many more bytes off its buffer
    Fin = 8,     ///< the sender has no more bytes for this stream
    Reset = 9,   ///< the stream is abandoned in both directions
    Ping = 10,   ///< stream 0: keeps the link alive; answered with Pong
    Pong = 11,
    GoAway = 12, ///< relay → client, stream 0: the session ended (a `Refusal`)
    // Datagrams: the stream id field holds an association id, a space of its own. A client
    // sends these only to a relay that said it carries datagrams (see `featureQuery`).
    OpenAssociation = 13,  ///< client → relay: start association `id` (no payload, no answer unless refused)
    Datagram = 14,         ///< one datagram: its far peer (destination, or source in a reply), then its bytes
    CloseAssociation = 15, ///< the association ended (refused, idle, or its owner is done): an `OpenFailure`
    DatagramRefused = 16,  ///< relay → client: the policy refused a datagram's destination (a `Target`); only when asked
};

/** The last frame type this version knows; a later one closes the link (see `featureQuery`). */
constexpr FrameType lastFrameType = FrameType::DatagramRefused;

constexpr std::size_t headerSize = 7;
constexpr std::size_t maxPayload = 60 * 1024;
constexpr std::uint8_t protocolVersion = 1;
/** Bytes a stream may send before the receiver grants more; bounds every per-stream buffer. */
constexpr std::uint32_t streamWindow = 512 * 1024;
/** Streams one link carries at once, those whose targets are still being connected included. */
constexpr std::size_t maxStreamsPerLink = 1024;

/** Why a relay turned a client away (Welcome and GoAway). */
enum class Refusal : std::uint8_t {
    None = 0,
    BadSignature = 1,
    StaleTime = 2,
    NoSubscription = 3,
    UnknownSession = 4,
    Malformed = 5,
    Busy = 6,
};

/** Why a target could not be reached; the numbers are SOCKS5 reply codes. */
enum class OpenFailure : std::uint8_t {
    General = 1,
    NotAllowed = 2,
    NetworkUnreachable = 3,
    HostUnreachable = 4,
    ConnectionRefused = 5,
    TimedOut = 6,
    CommandNotSupported = 7, ///< the relay does not carry datagrams
    AddressNotSupported = 8,
};

struct Frame
{
    FrameType type;
    std::uint32_t stream;
    std::span<const std::uint8_t> payload;
};

/**
 * An allocator whose `resize` leaves the new elements uninitialised, for a buffer that grows
 * only to be filled at once by a socket read: zeroing 60 KiB per read costs as much as the read.
 */
template <typename T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <typename U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    template <typename U>
    void construct(U *place) noexcept
    {
        ::new (static_cast<void *>(place)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U *place, Arguments &&...arguments)
    {
        ::new (static_cast<void *>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

/** Outgoing frames, gathered for one TLS write. */
using FrameBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

/** A 32-bit number as the protocol writes it: big-endian. */
inline std::array<std::uint8_t, 4> bigEndian(std::uint32_t value)
{
    return {std::uint8_t(value >> 24), std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value)};
}

inline std::uint32_t readBigEndian(const std::uint8_t *at)
{
    return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

/** Writes a frame header at `at` (`headerSize` bytes). */
inline void writeHeader(std::uint8_t *at, FrameType type, std::uint32_t stream, std::size_t payloadSize)
{
    at[0] = std::uint8_t(type);
    const auto id = bigEndian(stream);
    std::copy(id.begin(), id.end(), at + 1);
    at[5] = std::uint8_t(payloadSize >> 8);
    at[6] = std::uint8_t(payloadSize);
}

/** A frame's header as it came from the peer: a known type and a payload length within `maxPayload`. */
struct FrameHeader
{
    FrameType type;
    std::uint32_t stream;
    std::size_t length;
};

/** Reads the header at `at` (`headerSize` bytes); none for an unknown type or an oversized payload. */
inline std::optional<FrameHeader> readHeader(const std::uint8_t *at)
{
    const std::size_t length = std::size_t(at[5]) << 8 | at[6];
    if (at[0] < std::uint8_t(FrameType::Hello) || at[0] > std::uint8_t(lastFrameType) || length > maxPayload)
        return std::nullopt;
    return FrameHeader{FrameType(at[0]), readBigEndian(at + 1), length};
}

/** Appends one frame to `out`. */
template <typename Buffer>
void appendFrame(Buffer &out, FrameType type, std::uint32_t stream, std::span<const std::uint8_t> payload = {})
{
    const std::size_t at = out.size();
    out.resize(at + headerSize + payload.size());
    writeHeader(out.data() + at, type, stream, payload.size());
    std::copy(payload.begin(), payload.end(), out.data() + at + headerSize);
}

/**
 * @brief Cuts received bytes into frames. Refuses an unknown type or an oversized payload; once
 * failed it stays failed and the link must be closed. A frame's payload stays valid until the
 * next `space()`.
 */
class FrameReader
{
public:
    FrameReader();
    /** Room to receive into (at least `maxPayload + headerSize` bytes). */
    std::span<std::uint8_t> space();
    void commit(std::size_t received);
    std::optional<Frame> next();
    bool failed() const { return m_failed; }

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_failed = false;
};

struct Hello
{
    std::string deviceId;
    std::string code;
    std::string time; ///< decimal seconds, as written in the configuration
    std::string sign;
    std::string session; ///< empty on the first handshake of a tunnel
};

struct Welcome
{
    Refusal refusal = Refusal::None;
    std::string session;
};

struct Target
{
    std::string host; ///< a host name or an address literal, at most 255 bytes
    std::uint16_t port = 0;
};

/**
 * The relay's name for its own DNS server: a stream to it, port 53, carries DNS over TCP to
 * whatever resolver the relay is configured with (the ".invalid" name can mean nothing else).
 */
constexpr std::string_view resolverHost = "resolver.invalid";

std::vector<std::uint8_t> encode(const Hello &hello);
std::vector<std::uint8_t> encode(const Welcome &welcome);
std::vector<std::uint8_t> encode(const Target &target);
std::optional<Hello> decodeHello(std::span<const std::uint8_t> payload);
std::optional<Welcome> decodeWelcome(std::span<const std::uint8_t> payload);
std::optional<Target> decodeTarget(std::span<const std::uint8_t> payload);

/** Window: the bytes granted, exactly four; anything else breaks the protocol. */
inline std::array<std::uint8_t, 4> encodeWindow(std::uint32_t bytes)
{
    return bigEndian(bytes);
}
inline std::optional<std::uint32_t> decodeWindow(std::span<const std::uint8_t> payload)
{
    return payload.size() == 4 ? std::optional(readBigEndian(payload.data())) : std::nullopt;
}

/** Refused and GoAway carry one code; a payload of another size reads as the general reason. */
inline std::array<std::uint8_t, 1> encode(OpenFailure why)
{
    return {std::uint8_t(why)};
}
inline OpenFailure decodeRefused(std::span<const std::uint8_t> payload)
{
    return payload.size() == 1 ? OpenFailure(payload[0]) : OpenFailure::General;
}
inline std::array<std::uint8_t, 1> encode(Refusal why)
{
    return {std::uint8_t(why)};
}
inline Refusal decodeGoAway(std::span<const std::uint8_t> payload)
{
    return payload.size() == 1 ? Refusal(payload[0]) : Refusal::NoSubscription;
}

/** Optional parts of the protocol, as bits of a feature answer. */
enum class Feature : std::uint8_t {
    Datagrams = 1,        ///< OpenAssociation, Datagram and CloseAssociation
    DatagramRefusals = 2, ///< DatagramRefused, on the associations that ask for it (`AssociationOption`)
};

/**
 * What a client asks of an association, as the bits of its OpenAssociation's one payload byte;
 * no byte asks for nothing, and a client sends only the bits of features the relay offered.
 */
enum class AssociationOption : std::uint8_t {
    ReportRefusals = 1, ///< a DatagramRefused for each refused destination, a few a second at most
};

/**
 * A Ping's payload asking the relay for its features: an older relay echoes any Ping as it is,
 * so the answer differs from the question in its fifth byte and carries the feature bits in
 * its last. A client sends it once at the start of a link and uses no optional frame before
 * the answer; a relay of this version answers with `featureAnswer`.
 */
constexpr std::array<std::uint8_t, 8> featureQuery{'f', 'e', 'a', 't', '?', 0, 0, 0};
inline std::array<std::uint8_t, 8> featureAnswer(std::uint8_t features)
{
    return {'f', 'e', 'a', 't', '!', 0, 0, features};
}
/** The features of a Pong that answers `featureQuery`; none for any other Pong (an older relay's echo included). */
inline std::optional<std::uint8_t> decodeFeatureAnswer(std::span<const std::uint8_t> payload)
{
    constexpr std::array<std::uint8_t, 7> prefix{'f', 'e', 'a', 't', '!', 0, 0};
    if (payload.size() != 8 || !std::equal(prefix.begin(), prefix.end(), payload.begin()))
        return std::nullopt;
    return payload[7];
}

/**
 * A Datagram's payload: its far peer as a `Target` (port, host text), then the datagram's
 * bytes, at most `maxDatagram` of them so that any host fits in one frame.
 */
constexpr std::size_t maxDatagram = maxPayload - 2 - 1 - 255;
struct DatagramView
{
    Target peer;
    std::span<const std::uint8_t> bytes;
};
/** Appends a whole Datagram frame of association `id` to `out`; false (nothing appended) for a datagram over `maxDatagram` or a host that is not a target host. */
bool appendDatagram(FrameBuffer &out, std::uint32_t id, const Target &peer, std::span<const std::uint8_t> bytes);
std::optional<DatagramView> decodeDatagram(std::span<const std::uint8_t> payload);

/** What a code means, for the log; a code no version of the protocol knows is "unknown". */
std::string_view describe(Refusal why);
std::string_view describe(OpenFailure why);

/** A target host the relay will resolve: an address literal or letters, digits, '.', '-', '_'. */
bool isTargetHost(std::string_view host);

} // namespace wire
