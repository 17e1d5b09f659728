// The tunnel service's reader of the configuration text that "start" carries.
#include "TunnelConfig.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto config = TunnelConfig::fromText(text);
    // What it accepts it must write back unchanged.
    if (config.ok() && config->toText() != text)
        __builtin_trap();
    return 0;
}
