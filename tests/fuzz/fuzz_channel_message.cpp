// The channel's framing: bytes cut into lines, each line decoded as a message.
#include "ChannelMessage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ChannelMessage::LineReader reader;
    // Feed in two pieces so that lines spanning reads are exercised.
    const std::size_t half = size / 2;
    reader.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(half)));
    reader.append(QByteArray(reinterpret_cast<const char *>(data + half), qsizetype(size - half)));
    while (const auto line = reader.next()) {
        if (line->size() > ChannelMessage::maxMessageBytes)
            __builtin_trap();
        (void)ChannelMessage::decode(*line);
    }
    return 0;
}
