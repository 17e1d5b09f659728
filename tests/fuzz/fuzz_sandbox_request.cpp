// The sandbox's readers of a peer's bytes: the HTTP request reader, fed in pieces, and the
// signed request's body.
#include "http/HttpRequestParser.h"
#include "service/SignedRequest.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets how the rest arrives: in pieces of 1 to 256 bytes.
    const std::size_t piece = std::size_t(data[0]) + 1;
    const HttpRequestParser::Limits limits;
    HttpRequestParser parser(limits);
    for (std::size_t offset = 1; offset < size; offset += piece) {
        parser.append(QByteArray(reinterpret_cast<const char *>(data + offset), qsizetype(std::min(piece, size - offset))));
        for (HttpRequestParser::State state = parser.next(); state != HttpRequestParser::State::NeedMore; state = parser.next()) {
            if (state == HttpRequestParser::State::Failed) {
                if (parser.failureStatus() < 400 || parser.failureStatus() > 505)
                    __builtin_trap();
                return 0;
            }
            const HttpRequest &request = parser.request();
            if (request.body.size() > limits.bodyBytes || !request.path.startsWith('/'))
                __builtin_trap();
            SignedRequest::read(request.body, QStringLiteral("s4nd!B0x#Salt&Only*For~Local+Dev"), SignedRequest::VersionRule::OneOrNull);
        }
    }
    return 0;
}
