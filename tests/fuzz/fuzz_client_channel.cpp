// The client's side of the channel as VpnBridge reads it: bytes in pieces of any size, lines,
// messages, and the status that an event carries. An oversized line must stop the reading.
#include "ChannelMessage.h"
#include "tunnel/VpnStatus.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the rest arrives: in pieces of 1 to 256 bytes.
    const std::size_t piece = std::size_t(data[0]) + 1;
    ChannelMessage::LineReader reader;
    for (std::size_t at = 1; at < size; at += piece) {
        reader.append(QByteArray(reinterpret_cast<const char *>(data + at), qsizetype(std::min(piece, size - at))));
        while (const auto line = reader.next()) {
            if (line->size() > ChannelMessage::maxMessageBytes)
                __builtin_trap();
            const auto message = ChannelMessage::decode(*line);
            if (!message.ok())
                return 0;
            if (const auto *event = std::get_if<ChannelMessage::Event>(&message.value())) {
                if (const auto status = StatusEvent::fromMap(event->data)) {
                    if (StatusEvent::fromMap(status->toMap()) != status)
                        __builtin_trap();
                    (void)status->toString();
                }
            }
        }
        if (reader.overflowed())
            return 0;
    }
    return 0;
}
