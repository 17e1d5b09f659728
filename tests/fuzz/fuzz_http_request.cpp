// The HTTP proxy's reader of a request head.
#include "ProxyRequest.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto request = proxy::readHttpRequest({reinterpret_cast<const char *>(data), size});
    if (request.progress == proxy::Progress::Done) {
        if (request.consumed > size || request.consumed > proxy::maxHttpHead || !wire::isTargetHost(request.target.host))
            __builtin_trap();
        // A forwarded head is one head: it ends at its first blank line.
        if (!request.tunnel && request.forwardedHead.find("\r\n\r\n") + 4 != request.forwardedHead.size())
            __builtin_trap();
    }
    return 0;
}
