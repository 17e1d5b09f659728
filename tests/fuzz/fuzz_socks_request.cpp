// The SOCKS5 proxy's readers: greeting, then request; and the header of a UDP datagram.
#include "ProxyRequest.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto greeting = proxy::readSocksGreeting(bytes);
    if (greeting.consumed > size)
        __builtin_trap();
    // The request starts where the greeting ended, so the check above has to come first: subspan
    // with an offset beyond the span is undefined. What the request consumed is then measured
    // against the remaining bytes alone.
    const auto request = proxy::readSocksRequest(bytes.subspan(greeting.consumed));
    if (request.progress == proxy::Progress::Done && (request.consumed > size - greeting.consumed || !wire::isTargetHost(request.target.host)))
        __builtin_trap();
    // A datagram's header takes up input bytes of its own, so its payload has to be strictly
    // shorter than the input.
    if (const auto datagram = proxy::readSocksDatagram(bytes)) {
        if (!wire::isTargetHost(datagram->destination.host) || datagram->destination.port == 0 || datagram->bytes.size() >= size)
            __builtin_trap();
    }
    return 0;
}
