// The tunnel's frame reader, the payloads of the first handshake, of Open and of Datagram, the
// feature answer, and the relay's policy for the address literals that Opens and Datagrams name.
#include "Frame.h"
#include "TargetPolicy.h"

#include <algorithm>
#include <cstdint>

namespace {

/** An address gets the same verdict however IPv4 is written, and allowing private targets only adds. */
void checkPolicy(const wire::Target &target)
{
    asio::error_code notAnAddress;
    const auto address = asio::ip::make_address(target.host, notAnAddress);
    if (notAnAddress)
        return;
    static const std::vector<asio::ip::tcp::endpoint> own{{asio::ip::make_address("203.0.113.7"), 443}};
    static const relay::TargetPolicy strict(false, own);
    static const relay::TargetPolicy lenient(true, own);
    const asio::ip::tcp::endpoint endpoint(address, target.port);
    if (strict.allows(endpoint) && !lenient.allows(endpoint))
        __builtin_trap();
    if (address.is_v4()) {
        const asio::ip::tcp::endpoint mapped(asio::ip::make_address_v6(asio::ip::v4_mapped, address.to_v4()), target.port);
        if (strict.allows(mapped) != strict.allows(endpoint) || lenient.allows(mapped) != lenient.allows(endpoint))
            __builtin_trap();
    }
}

/** A Datagram read back is within its bounds, and writing it again gives the same payload. */
void checkDatagram(std::span<const std::uint8_t> payload)
{
    const auto datagram = wire::decodeDatagram(payload);
    if (!datagram)
        return;
    if (!wire::isTargetHost(datagram->peer.host) || datagram->peer.port == 0 || datagram->bytes.size() > wire::maxDatagram)
        __builtin_trap();
    checkPolicy(datagram->peer);
    static wire::FrameBuffer again;
    again.clear();
    if (!wire::appendDatagram(again, 1, datagram->peer, datagram->bytes) || again.size() != wire::headerSize + payload.size()
        || !std::equal(payload.begin(), payload.end(), again.begin() + wire::headerSize))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A new reader's 256 KiB buffer is mapped and unmapped by AddressSanitizer every time, which
    // cost nearly all of an input's time; copying a fresh one into the same storage does not.
    static const wire::FrameReader fresh;
    static wire::FrameReader reader;
    reader = fresh;
    for (std::size_t at = 0; at < size && !reader.failed();) {
        const auto room = reader.space();
        const std::size_t n = std::min({room.size(), size - at, std::size_t(4099)});
        std::copy_n(data + at, n, room.begin());
        reader.commit(n);
        at += n;
        while (const auto frame = reader.next()) {
            if (frame->payload.size() > wire::maxPayload)
                __builtin_trap();
            (void)wire::decodeHello(frame->payload);
            (void)wire::decodeWelcome(frame->payload);
            if (const auto target = wire::decodeTarget(frame->payload)) {
                if (!wire::isTargetHost(target->host) || target->port == 0)
                    __builtin_trap();
                checkPolicy(*target);
            }
            checkDatagram(frame->payload);
            if (const auto features = wire::decodeFeatureAnswer(frame->payload); features && frame->payload.size() != 8)
                __builtin_trap();
        }
    }
    return 0;
}
