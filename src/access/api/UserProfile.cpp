/*
 * Converts the account between JSON and UserProfile, and gives its text form. fromJson reads the
 * flat fields through one JsonReader, then parses the devices one at a time through BoundDevice.
 * toJson and toString go through the same list and keep a missing one (null) apart from an empty
 * one ([]).
 */
#include "UserProfile.h"

#include "JsonReader.h"

#include <QJsonArray>
#include <QStringList>

Outcome<UserProfile> UserProfile::fromJson(const QJsonValue &json)
{
    using Result = Outcome<UserProfile>;
    if (!json.isObject())
        return Result::failure(QStringLiteral("UserProfile: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("UserProfile"));
    UserProfile profile;
    profile.id = reader.requiredText(QStringLiteral("id"));
    profile.email = reader.optionalText(QStringLiteral("email"));
    profile.name = reader.optionalText(QStringLiteral("name"));
    profile.subStatus = reader.requiredBool(QStringLiteral("subStatus"));
    profile.expiryTime = reader.requiredNumber(QStringLiteral("expiryTime"));
    const auto list = reader.optionalArray(QStringLiteral("subscriptionList"));
    // Tested before the list is walked, so a missing id or a wrong expiryTime ends the reading
    // before a device is parsed.
    if (!reader.ok())
        return Result::failure(reader.error());
    if (list) {
        QList<BoundDevice> devices;
        devices.reserve(list->size());
        for (qsizetype i = 0; i < list->size(); ++i) {
            auto device = BoundDevice::fromJson(list->at(i));
            // A single bad device rejects the whole profile. The message joins its index, counted
            // from 0, with the error from BoundDevice.
            if (!device)
                return Result::failure(QStringLiteral("UserProfile: \"subscriptionList\" item %1: %2").arg(i).arg(device.error()));
            devices.append(std::move(device).value());
        }
        // Assigned even when there are no devices, so an empty list in the answer is not mistaken
        // for an absent one.
        profile.subscriptionList = std::move(devices);
    }
    return profile;
}

OrderedJsonObject UserProfile::toJson() const
{
    OrderedJsonObject json;
    json.add(QStringLiteral("id"), id)
        .add(QStringLiteral("email"), email)
        .add(QStringLiteral("name"), name)
        .add(QStringLiteral("subStatus"), subStatus)
        .add(QStringLiteral("expiryTime"), expiryTime);
    // Only an absent list takes this way out; an empty one goes on to the loop and is written as
    // [].
    if (!subscriptionList)
        return json.add(QStringLiteral("subscriptionList"), QJsonValue(QJsonValue::Null));
    QList<OrderedJsonObject> devices;
    for (const BoundDevice &device : *subscriptionList)
        devices.append(device.toJson());
    return json.add(QStringLiteral("subscriptionList"), devices);
}

QString UserProfile::toString() const
{
    QString devices = QStringLiteral("null");
    if (subscriptionList) {
        QStringList texts;
        for (const BoundDevice &device : *subscriptionList)
            texts.append(device.toString());
        devices = u'[' + texts.join(QStringLiteral(", ")) + u']';
    }
    // One call to arg fills the markers in a single pass. With chained calls, a name containing
    // "%4" would be taken for a marker and shift the values after it.
    return QStringLiteral("UserProfile{id: %1, email: %2, name: %3, subStatus: %4, expiryTime: %5, subscriptionList: %6}")
        .arg(id, email.value_or(QStringLiteral("null")), name.value_or(QStringLiteral("null")),
             subStatus ? QStringLiteral("true") : QStringLiteral("false"), QString::number(expiryTime), devices);
}
