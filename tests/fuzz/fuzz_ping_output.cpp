// The reader of the ping tool's output: bytes in any pieces, both tools' forms.
#include "servers/PingOutputReader.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    PingOutputReader reader(data[0] % 2 ? PingOutputStyle::windows : PingOutputStyle::iputils);
    const QByteArrayView output(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    // Feed in two pieces so that lines spanning reads are exercised.
    const qsizetype half = output.size() / 2;
    const QList<PingEvent> events = reader.read(output.first(half)) + reader.read(output.sliced(half)) + reader.finish();
    // At most one event a line, and only from the bounded part of the output.
    const qsizetype lines = output.first(std::min(output.size(), PingOutputReader::maxOutput)).count('\n') + 1;
    if (events.size() > lines)
        __builtin_trap();
    for (const PingEvent &event : events) {
        if (event.reply && event.reply->rttMs && *event.reply->rttMs < 0)
            __builtin_trap();
        if (event.error && event.error->size() > PingOutputReader::maxLineLength)
            __builtin_trap();
    }
    return 0;
}
