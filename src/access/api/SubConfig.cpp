/*
 * Reads and writes the feature configuration through one table that pairs each JSON key with a
 * pointer to the member it belongs to. fromJson, toJson and toString loop over that table, and
 * std::visit picks the handling by the member's type. A member added to the struct stays out of
 * the JSON and the text until it has a row here, and moving a row changes the order of the output.
 */
#include "SubConfig.h"

#include "JsonReader.h"

#include <QStringList>

#include <variant>

namespace {

using Member = std::variant<std::optional<QString> SubConfig::*, std::optional<bool> SubConfig::*,
                            std::optional<qint64> SubConfig::*, bool SubConfig::*>;

// One row of the table. The type of the member pointer selects how the value is read, so a member
// of a new type needs another alternative in Member and a matching handler in fromJson.
struct Field
{
    QString key;
    Member member;
};

// The record's keys in their order: reading, writing and the text form all follow this table.
const Field fields[] = {
    {QStringLiteral("supportWhatsLink"), &SubConfig::supportWhatsLink},
    {QStringLiteral("showNavigation"), &SubConfig::showNavigation},
    {QStringLiteral("navigationHotWebsite"), &SubConfig::navigationHotWebsite},
    {QStringLiteral("subMode"), &SubConfig::subMode},
    {QStringLiteral("iaaMode"), &SubConfig::iaaMode},
    {QStringLiteral("webPay"), &SubConfig::webPay},
    {QStringLiteral("directWebPay"), &SubConfig::directWebPay},
    {QStringLiteral("subDisplayInterval"), &SubConfig::subDisplayInterval},
    {QStringLiteral("smartRoute"), &SubConfig::smartRoute},
    {QStringLiteral("udpMode"), &SubConfig::udpMode},
    {QStringLiteral("showLessIndexAd"), &SubConfig::showLessIndexAd},
    {QStringLiteral("showHowToUse"), &SubConfig::showHowToUse},
    {QStringLiteral("guideCanCancel"), &SubConfig::guideCanCancel},
    {QStringLiteral("guideLastToStart"), &SubConfig::guideLastToStart},
    {QStringLiteral("guideShowOtherPhoto"), &SubConfig::guideShowOtherPhoto},
    {QStringLiteral("guidePermissionPrompt"), &SubConfig::guidePermissionPrompt},
    {QStringLiteral("showLocationNavigation"), &SubConfig::showLocationNavigation},
    {QStringLiteral("adShowShopInfo"), &SubConfig::adShowShopInfo},
    {QStringLiteral("startEndAdModel"), &SubConfig::startEndAdModel},
    {QStringLiteral("showStartAd"), &SubConfig::showStartAd},
    {QStringLiteral("switchAdMinInterval"), &SubConfig::switchAdMinInterval},
};

// Joins several lambdas into one callable, so that std::visit can choose among them by overload
// resolution on the pointer type.
template<class... Handlers>
struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
// Spelled out for clang 14, which does not deduce an aggregate's template arguments.
template<class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

/** A field's value as JSON: null when absent. */
QJsonValue valueOf(const SubConfig &config, const Member &member)
{
    // The body is compiled once for each alternative: a plain bool is returned directly, an
    // optional is unwrapped or becomes null. The return type is spelled out because std::visit
    // needs the same one from every alternative.
    return std::visit([&config](auto pointer) -> QJsonValue {
        const auto &value = config.*pointer;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, bool>)
            return value;
        else
            return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
    }, member);
}

} // namespace

Outcome<SubConfig> SubConfig::fromJson(const QJsonValue &json)
{
    if (!json.isObject())
        return Outcome<SubConfig>::failure(QStringLiteral("SubConfig: expected an object, not %1").arg(JsonReader::kindName(json)));
    JsonReader reader(json.toObject(), QStringLiteral("SubConfig"));
    SubConfig config;
    for (const Field &field : fields) {
        std::visit(Overloaded{
                       [&](std::optional<QString> SubConfig::*m) { config.*m = reader.optionalText(field.key); },
                       [&](std::optional<bool> SubConfig::*m) { config.*m = reader.optionalBool(field.key); },
                       [&](std::optional<qint64> SubConfig::*m) { config.*m = reader.optionalNumber(field.key); },
                       // The two fields with a default keep it when absent or null.
                       [&](bool SubConfig::*m) { config.*m = reader.optionalBool(field.key).value_or(config.*m); },
                   },
                   field.member);
    }
    // The loop does not stop at a bad field. This one test after it decides, and on failure the
    // partly filled config is dropped.
    if (!reader.ok())
        return Outcome<SubConfig>::failure(reader.error());
    return config;
}

OrderedJsonObject SubConfig::toJson() const
{
    OrderedJsonObject json;
    for (const Field &field : fields)
        json.add(field.key, valueOf(*this, field.member));
    return json;
}

QString SubConfig::toString() const
{
    QStringList parts;
    // Values are shown in their JSON form, so a text appears in quotes and an absent value as
    // null, while the key stays bare, as in showNavigation: true.
    for (const Field &field : fields)
        parts.append(field.key + QStringLiteral(": ") + QString::fromUtf8(OrderedJsonObject::valueText(valueOf(*this, field.member))));
    return QStringLiteral("SubConfig{") + parts.join(QStringLiteral(", ")) + u'}';
}
