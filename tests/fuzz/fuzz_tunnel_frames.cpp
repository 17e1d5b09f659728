// The tunnel's frame reader and the payloads of the first handshake and of Open.
#include "Frame.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    wire::FrameReader reader;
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
            if (const auto target = wire::decodeTarget(frame->payload); target && (!wire::isTargetHost(target->host) || target->port == 0))
                __builtin_trap();
        }
    }
    return 0;
}
