/*
 * Turns server records from JSON into addresses and back into JSON or log text. Both readers share
 * one parsing step that keeps the port as written, so each can decide what an out-of-range port
 * means: an error for a single record, a skipped entry in a list. Other malformed fields fail in
 * both.
 */
#include "Address.h"

#include "JsonReader.h"
#include "LogCategories.h"

#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>

// The automatic choice has no ip and port 0; "FAST" fills both the name and the country code.
Address Address::automatic(bool vip)
{
    return Address{QString(), 0, QStringLiteral("FAST"), QStringLiteral("FAST"), vip};
}

namespace {

/** The record as written: every field checked but the port's range. */
struct WrittenAddress
{
    Address address;
    double port = 0; ///< any JSON number; its integer part is the port when it lies in 0–65535

    // The fraction is cut before the test, so 65535.9 passes as 65535 and -0.5 as 0, while 65536
    // fails.
    bool portInRange() const { return std::trunc(port) >= 0 && std::trunc(port) <= 65535; }
    QString portOutOfRangeText() const { return QStringLiteral("Address: \"port\" %1 is out of range").arg(port); }
};

Outcome<WrittenAddress> readWritten(const QJsonValue &json)
{
    if (!json.isObject())
        return Outcome<WrittenAddress>::failure(QStringLiteral("Address: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("Address"));
    WrittenAddress written;
    written.address.ip = reader.requiredText(QStringLiteral("ip"));
    written.port = reader.requiredReal(QStringLiteral("port"));
    written.address.name = reader.optionalText(QStringLiteral("name"));
    written.address.countryCode = reader.requiredText(QStringLiteral("countryCode"));
    written.address.vip = reader.requiredBool(QStringLiteral("vip"));
    if (!reader.ok())
        return Outcome<WrittenAddress>::failure(reader.error());
    // Converting a double that does not fit an int is undefined in C++, so the port is converted
    // only after the range test.
    if (written.portInRange())
        written.address.port = int(std::trunc(written.port));
    return written;
}

} // namespace

Outcome<Address> Address::fromJson(const QJsonValue &json)
{
    auto written = readWritten(json);
    if (!written)
        return Outcome<Address>::failure(written.error());
    if (!written->portInRange())
        return Outcome<Address>::failure(written->portOutOfRangeText());
    return std::move(written).value().address;
}

// There are three results: a failure for a malformed record, an empty optional for a port out of
// range, and otherwise the address. Callers must tell the first two apart, so that one bad port
// does not cost the whole list.
Outcome<std::optional<Address>> Address::fromListEntry(const QJsonValue &json)
{
    auto written = readWritten(json);
    if (!written)
        return Outcome<std::optional<Address>>::failure(written.error());
    if (!written->portInRange()) {
        qCWarning(lcApi).noquote() << "Leaving out the server" << written->address.ip << "from the list:" << written->portOutOfRangeText();
        return std::optional<Address>();
    }
    return std::optional<Address>(std::move(written).value().address);
}

QJsonObject Address::toJson() const
{
    // QJsonObject sorts its keys; toJsonText writes them in the record's own order.
    return QJsonObject{{QStringLiteral("ip"), ip},
                       {QStringLiteral("port"), port},
                       {QStringLiteral("name"), name ? QJsonValue(*name) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("countryCode"), countryCode},
                       {QStringLiteral("vip"), vip}};
}

QString Address::toJsonText() const
{
    // The value is wrapped in an array to get Qt's JSON quoting and escaping, then the brackets
    // are cut off: ["a"] becomes "a" with its quotes.
    const auto text = [](const QJsonValue &value) {
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    };
    // All values go into one arg() call, which replaces the markers in a single pass. With chained
    // calls, a "%2" inside a server's name would be taken for a marker.
    return QStringLiteral("{\"ip\":%1,\"port\":%2,\"name\":%3,\"countryCode\":%4,\"vip\":%5}")
        .arg(text(ip), QString::number(port), name ? text(*name) : QStringLiteral("null"), text(countryCode),
             vip ? QStringLiteral("true") : QStringLiteral("false"));
}

// The name is left out of this text.
QString Address::toString() const
{
    return QStringLiteral("Address{ip: %1, port: %2, countryCode: %3, vip: %4}")
        .arg(ip, QString::number(port), countryCode, vip ? QStringLiteral("true") : QStringLiteral("false"));
}
