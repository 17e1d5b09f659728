/*
 * Converts a device between the service's JSON, this struct and a line of text. fromJson reads
 * through one JsonReader and tests it once after the last field, so a caller gets a whole record
 * or a failure; toJson writes the same keys back in the order they were read.
 */
#include "BoundDevice.h"

#include "JsonReader.h"

Outcome<BoundDevice> BoundDevice::fromJson(const QJsonValue &json)
{
    // Checked first, because toObject() makes an empty object of any other kind and the failure
    // could no longer name that kind.
    if (!json.isObject())
        return Outcome<BoundDevice>::failure(QStringLiteral("BoundDevice: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("BoundDevice"));
    BoundDevice device;
    device.id = reader.requiredText(QStringLiteral("id"));
    device.uid = reader.requiredText(QStringLiteral("uid"));
    device.name = reader.optionalText(QStringLiteral("name"));
    device.deviceUuid = reader.optionalText(QStringLiteral("deviceUuid"));
    device.startTime = reader.requiredNumber(QStringLiteral("startTime"));
    device.expiryTime = reader.requiredNumber(QStringLiteral("expiryTime"));
    device.subscriptionStatus = reader.requiredBool(QStringLiteral("subscriptionStatus"));
    if (!reader.ok())
        return Outcome<BoundDevice>::failure(reader.error());
    return device;
}

OrderedJsonObject BoundDevice::toJson() const
{
    return OrderedJsonObject()
        .add(QStringLiteral("id"), id)
        .add(QStringLiteral("uid"), uid)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("deviceUuid"), deviceUuid)
        .add(QStringLiteral("startTime"), startTime)
        .add(QStringLiteral("expiryTime"), expiryTime)
        .add(QStringLiteral("subscriptionStatus"), subscriptionStatus);
}

QString BoundDevice::toString() const
{
    // One arg() call fills all the places in a single pass, so a name that contains "%1" is
    // printed as it is.
    return QStringLiteral("BoundDevice{id: %1, uid: %2, name: %3, deviceUuid: %4, startTime: %5, expiryTime: %6, subscriptionStatus: %7}")
        .arg(id, uid, name.value_or(QStringLiteral("null")), deviceUuid.value_or(QStringLiteral("null")),
             QString::number(startTime), QString::number(expiryTime),
             subscriptionStatus ? QStringLiteral("true") : QStringLiteral("false"));
}
