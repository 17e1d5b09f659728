/*
 * Reads a server address from JSON with its checks, and writes it as an object or as text. The
 * reader collects errors while the fields are filled, and fromJson tests them before it returns,
 * so a half-read address does not get out.
 */
#include "Address.h"

#include "core/JsonReader.h"

#include <QJsonArray>
#include <QJsonDocument>

Address Address::automatic(bool vip)
{
    // Names no concrete server: the ip is empty and the port 0, and only `vip` varies.
    return Address{QString(), 0, QStringLiteral("FAST"), QStringLiteral("FAST"), vip};
}

Outcome<Address> Address::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return Outcome<Address>::failure(QStringLiteral("Address: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("Address"));
    Address address;
    address.ip = reader.requiredText(QStringLiteral("ip"));
    const qint64 port = reader.requiredNumber(QStringLiteral("port"));
    address.name = reader.optionalText(QStringLiteral("name"));
    address.countryCode = reader.requiredText(QStringLiteral("countryCode"));
    address.vip = reader.requiredBool(QStringLiteral("vip"));
    if (!reader.ok())
        return Outcome<Address>::failure(reader.error());
    // Tested while still 64 bits wide; 4294967376 cut to 32 bits first would become 80 and pass.
    if (port < 0 || port > 65535)
        return Outcome<Address>::failure(QStringLiteral("Address: \"port\" %1 is out of range").arg(port));
    address.port = int(port);
    return address;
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
    const auto text = [](const QJsonValue &value) {
        // The value is wrapped in an array to let Qt do the quoting and escaping, then the two
        // brackets are cut off: ["a"] becomes "a".
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    };
    // One call fills all places in a single pass; with chained calls, a %2 inside the ip would be
    // taken for a placeholder.
    return QStringLiteral("{\"ip\":%1,\"port\":%2,\"name\":%3,\"countryCode\":%4,\"vip\":%5}")
        .arg(text(ip), QString::number(port), name ? text(*name) : QStringLiteral("null"), text(countryCode),
             vip ? QStringLiteral("true") : QStringLiteral("false"));
}

QString Address::toString() const
{
    return QStringLiteral("Address{ip: %1, port: %2, countryCode: %3, vip: %4}")
        .arg(ip, QString::number(port), countryCode, vip ? QStringLiteral("true") : QStringLiteral("false"));
}
