/*
 * Reads typed fields from a JSON object and records the first thing wrong with them. The getters
 * go through `take`, which checks presence and type and reports to `fail`. Reading continues after
 * a failure, and a required getter then returns an empty text, false or 0, so only the recorded
 * error tells such a result from a real value.
 */
#include "JsonReader.h"

#include <cmath>
#include <limits>

JsonReader::JsonReader(const QJsonObject &object, QString recordName)
    : m_object(object), m_recordName(std::move(recordName))
{
}

QString JsonReader::kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("a boolean");
    case QJsonValue::Double: return QStringLiteral("a number");
    case QJsonValue::String: return QStringLiteral("a text");
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("missing");
}

// Drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
std::optional<qint64> JsonReader::integerPart(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double truncated = std::trunc(value.toDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // -2^63 itself fits a qint64, 2^63 does not. The test must precede the cast, which is
    // undefined for values out of range.
    if (!std::isfinite(truncated) || truncated >= limit || truncated < -limit)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

void JsonReader::fail(const QString &text)
{
    // Later failures are ignored, so the message names the first field that went wrong.
    if (m_error.isEmpty())
        m_error = m_recordName + QStringLiteral(": ") + text;
}

std::optional<QJsonValue> JsonReader::take(const QString &key, QJsonValue::Type type, bool required)
{
    const QJsonValue value = m_object.value(key);
    if (value.type() == type)
        return value;
    // Null counts as absent: an error for a required field, silently none for an optional one. A
    // value of another type is an error for both.
    if (value.isUndefined() || value.isNull()) {
        if (required)
            fail(QStringLiteral("\"%1\" is required but %2").arg(key, value.isNull() ? QStringLiteral("null") : QStringLiteral("missing")));
        return std::nullopt;
    }
    // An empty value of the wanted type lets `kindName` word both halves of the message.
    const QString expected = kindName(QJsonValue(type));
    fail(QStringLiteral("\"%1\" must be %2, not %3").arg(key, expected, kindName(value)));
    return std::nullopt;
}

QString JsonReader::requiredText(const QString &key)
{
    return take(key, QJsonValue::String, true).value_or(QJsonValue()).toString();
}

std::optional<QString> JsonReader::optionalText(const QString &key)
{
    if (const auto value = take(key, QJsonValue::String, false))
        return value->toString();
    return std::nullopt;
}

bool JsonReader::requiredBool(const QString &key)
{
    return take(key, QJsonValue::Bool, true).value_or(QJsonValue()).toBool();
}

std::optional<bool> JsonReader::optionalBool(const QString &key)
{
    if (const auto value = take(key, QJsonValue::Bool, false))
        return value->toBool();
    return std::nullopt;
}

std::optional<qint64> JsonReader::optionalNumber(const QString &key)
{
    const auto value = take(key, QJsonValue::Double, false);
    if (!value)
        return std::nullopt;
    // None can mean absent or out of range; only the latter records an error.
    const auto number = integerPart(*value);
    if (!number)
        fail(QStringLiteral("\"%1\" is out of range").arg(key));
    return number;
}

qint64 JsonReader::requiredNumber(const QString &key)
{
    // Reports an absent field, which `optionalNumber` would let pass; the second read then adds
    // the range check.
    if (!take(key, QJsonValue::Double, true))
        return 0;
    return optionalNumber(key).value_or(0);
}

double JsonReader::requiredReal(const QString &key)
{
    // Unlike the integer getters, this keeps the fraction.
    return take(key, QJsonValue::Double, true).value_or(QJsonValue(0)).toDouble();
}

std::optional<QJsonArray> JsonReader::optionalArray(const QString &key)
{
    if (const auto value = take(key, QJsonValue::Array, false))
        return value->toArray();
    return std::nullopt;
}

std::optional<QJsonObject> JsonReader::optionalObject(const QString &key)
{
    if (const auto value = take(key, QJsonValue::Object, false))
        return value->toObject();
    return std::nullopt;
}
