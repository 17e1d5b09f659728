/*
 * Turns the tunnel's messages into bytes and back. Received bytes go into the reader's buffer
 * through `space` and `commit`, and `next` cuts them into frames whose payloads the decoders then
 * parse. Payloads are views into that buffer, so they must be used before `space` is called again.
 * Decoders give none for a malformed payload, and the encoders write the same field order that
 * they read.
 */
#include "Frame.h"

#include <algorithm>
#include <cstring>

namespace wire {
namespace {

constexpr std::size_t receiveBuffer = 256 * 1024;
// Two of the largest frames take 2 * (7 + 61440) = 122894 bytes of the 262144. Once `next` has run
// dry, less than one whole frame is left over, so there is still room for another.
static_assert(receiveBuffer >= 2 * (headerSize + maxPayload));

/** Reads the length-prefixed texts and numbers of a payload; any overrun fails it. */
class PayloadReader
{
public:
    explicit PayloadReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::optional<std::uint8_t> byte()
    {
        if (m_at + 1 > m_bytes.size())
            return std::nullopt;
        return m_bytes[m_at++];
    }
    std::optional<std::uint16_t> u16()
    {
        if (m_at + 2 > m_bytes.size())
            return std::nullopt;
        // Big-endian: the bytes 0x01 0xBB give 443.
        const std::uint16_t value = std::uint16_t(m_bytes[m_at] << 8 | m_bytes[m_at + 1]);
        m_at += 2;
        return value;
    }
    // One length byte, then that many characters; a zero length is a valid empty text.
    std::optional<std::string> text()
    {
        const auto length = byte();
        if (!length || m_at + *length > m_bytes.size())
            return std::nullopt;
        std::string value(reinterpret_cast<const char *>(m_bytes.data() + m_at), *length);
        m_at += *length;
        return value;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
};

void appendText(std::vector<std::uint8_t> &out, const std::string &text)
{
    // The length has to fit in one byte, so a longer text is cut to its first 255 bytes.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    out.push_back(std::uint8_t(length));
    out.insert(out.end(), text.begin(), text.begin() + std::ptrdiff_t(length));
}

} // namespace

FrameReader::FrameReader() : m_buffer(receiveBuffer) {}

std::span<std::uint8_t> FrameReader::space()
{
    // Keep the unread tail at the front so that one whole frame always fits after it.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    return {m_buffer.data() + m_end, m_buffer.size() - m_end};
}

void FrameReader::commit(std::size_t received)
{
    // Clamped so that the end mark cannot pass the buffer, whatever count the caller gives.
    m_end += std::min(received, m_buffer.size() - m_end);
}

// Call it until it gives none. An incomplete header or payload consumes nothing and is tried again
// after the next `commit`; a bad header sets the lasting failure instead.
std::optional<Frame> FrameReader::next()
{
    if (m_failed || m_end - m_begin < headerSize)
        return std::nullopt;
    const std::uint8_t *at = m_buffer.data() + m_begin;
    const std::optional<FrameHeader> header = readHeader(at);
    if (!header) {
        m_failed = true;
        return std::nullopt;
    }
    if (m_end - m_begin < headerSize + header->length)
        return std::nullopt;
    Frame frame{header->type, header->stream, {at + headerSize, header->length}};
    m_begin += headerSize + header->length;
    return frame;
}

std::vector<std::uint8_t> encode(const Hello &hello)
{
    std::vector<std::uint8_t> out{protocolVersion};
    for (const std::string *field : {&hello.deviceId, &hello.code, &hello.time, &hello.sign, &hello.session})
        appendText(out, *field);
    return out;
}

std::vector<std::uint8_t> encode(const Welcome &welcome)
{
    std::vector<std::uint8_t> out{std::uint8_t(welcome.refusal)};
    appendText(out, welcome.session);
    return out;
}

std::vector<std::uint8_t> encode(const Target &target)
{
    // Port 443 and host "a.b" become 01 BB 03 61 2E 62.
    std::vector<std::uint8_t> out{std::uint8_t(target.port >> 8), std::uint8_t(target.port)};
    appendText(out, target.host);
    return out;
}

std::optional<Hello> decodeHello(std::span<const std::uint8_t> payload)
{
    PayloadReader reader(payload);
    // An empty payload yields no byte, which compares unequal to the version and is refused here
    // too.
    if (reader.byte() != protocolVersion)
        return std::nullopt;
    Hello hello;
    for (std::string *field : {&hello.deviceId, &hello.code, &hello.time, &hello.sign, &hello.session}) {
        auto text = reader.text();
        if (!text)
            return std::nullopt;
        *field = std::move(*text);
    }
    // Bytes left after the last field make the message malformed.
    if (!reader.atEnd())
        return std::nullopt;
    return hello;
}

std::optional<Welcome> decodeWelcome(std::span<const std::uint8_t> payload)
{
    PayloadReader reader(payload);
    const auto refusal = reader.byte();
    auto session = reader.text();
    // `Busy` is the highest code accepted, so a refusal added after it needs this bound raised.
    if (!refusal || *refusal > std::uint8_t(Refusal::Busy) || !session || !reader.atEnd())
        return std::nullopt;
    return Welcome{Refusal(*refusal), std::move(*session)};
}

std::optional<Target> decodeTarget(std::span<const std::uint8_t> payload)
{
    PayloadReader reader(payload);
    const auto port = reader.u16();
    auto host = reader.text();
    if (!port || *port == 0 || !host || !reader.atEnd() || !isTargetHost(*host))
        return std::nullopt;
    return Target{std::move(*host), *port};
}

bool appendDatagram(FrameBuffer &out, std::uint32_t id, const Target &peer, std::span<const std::uint8_t> bytes)
{
    // Checked before `out` grows, so a refusal leaves it untouched. The host check also caps the
    // name at 255 bytes, which its length byte needs.
    if (bytes.size() > maxDatagram || !isTargetHost(peer.host))
        return false;
    const std::size_t at = out.size();
    const std::size_t payloadSize = 3 + peer.host.size() + bytes.size();
    // The new bytes are uninitialised, so the writes below must cover all of them. The write
    // pointer is taken afterwards because growing may move the buffer.
    out.resize(at + headerSize + payloadSize);
    std::uint8_t *write = out.data() + at;
    writeHeader(write, FrameType::Datagram, id, payloadSize);
    write += headerSize;
    *write++ = std::uint8_t(peer.port >> 8);
    *write++ = std::uint8_t(peer.port);
    *write++ = std::uint8_t(peer.host.size());
    write = std::copy(peer.host.begin(), peer.host.end(), write);
    std::copy(bytes.begin(), bytes.end(), write);
    return true;
}

std::optional<DatagramView> decodeDatagram(std::span<const std::uint8_t> payload)
{
    PayloadReader reader(payload);
    const auto port = reader.u16();
    auto host = reader.text();
    // The subtraction cannot wrap, since the port, length byte and host were already read from
    // this payload. The limit matters for short hosts: a full payload of 61440 with a one-byte
    // host leaves 61436 bytes, over the 61182 allowed.
    if (!port || *port == 0 || !host || !isTargetHost(*host) || payload.size() - 3 - host->size() > maxDatagram)
        return std::nullopt;
    const std::size_t head = 3 + host->size();
    // The host is copied, but the bytes stay a view into `payload` and may be empty.
    return DatagramView{Target{std::move(*host), *port}, payload.subspan(head)};
}

std::string_view describe(Refusal why)
{
    switch (why) {
    case Refusal::None: return "admitted";
    case Refusal::BadSignature: return "bad signature";
    case Refusal::StaleTime: return "stale time";
    case Refusal::NoSubscription: return "no active subscription";
    case Refusal::UnknownSession: return "unknown session";
    case Refusal::Malformed: return "malformed Hello";
    case Refusal::Busy: return "busy";
    }
    // Reached by a code outside the enum, which `decodeGoAway` can produce because it casts the
    // byte unchecked.
    return "unknown";
}

std::string_view describe(OpenFailure why)
{
    switch (why) {
    case OpenFailure::General: return "general failure";
    case OpenFailure::NotAllowed: return "not allowed";
    case OpenFailure::NetworkUnreachable: return "network unreachable";
    case OpenFailure::HostUnreachable: return "host unreachable";
    case OpenFailure::ConnectionRefused: return "connection refused";
    case OpenFailure::TimedOut: return "timed out";
    case OpenFailure::CommandNotSupported: return "datagrams not supported";
    case OpenFailure::AddressNotSupported: return "address not supported";
    }
    return "unknown";
}

bool isTargetHost(std::string_view host)
{
    if (host.empty() || host.size() > 255 || host.front() == '-')
        return false;
    // Plain ranges keep the test independent of the locale. The colon admits IPv6 literals such as
    // "::1"; brackets, spaces and non-ASCII letters are refused.
    return std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':';
    });
}

} // namespace wire
