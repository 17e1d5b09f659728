// The client's reading of a service answer: the body as JSON, the envelope, then every record
// the service sends. A record it accepts must read back from its own stored form.
#include "api/Address.h"
#include "api/ApiResponse.h"
#include "api/EnvelopeStage.h"
#include "api/LoginResult.h"
#include "api/SubConfig.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

namespace {

QJsonValue reparsed(const QByteArray &json)
{
    const auto value = ApiResponse::decodeBody(json);
    if (!value.ok())
        __builtin_trap(); // a record wrote text that is not JSON
    return value.value();
}

template<typename Record>
void readRecord(const QJsonValue &payload)
{
    const auto record = Record::fromJson(payload);
    if (!record.ok())
        return;
    (void)record->toString();
    if constexpr (requires { record->toJson().toJson(); }) {
        if (!Record::fromJson(reparsed(record->toJson().toJson())).ok())
            __builtin_trap();
    } else {
        if (!Record::fromJson(reparsed(record->toJsonText().toUtf8())).ok())
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto body = ApiResponse::decodeBody(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!body.ok())
        return 0;
    const EnvelopeStage envelope([] {});
    const ApiResult result = envelope.onAnswer(body.value());
    if (!result.ok()) {
        (void)result.errorText();
        return 0;
    }
    const QJsonValue &payload = result.payload();
    readRecord<Address>(payload);
    readRecord<BoundDevice>(payload);
    readRecord<UserProfile>(payload);
    readRecord<LoginResult>(payload);
    readRecord<SubConfig>(payload);
    // The server list is an array of addresses.
    for (const QJsonValue &item : payload.toArray())
        readRecord<Address>(item);
    return 0;
}
