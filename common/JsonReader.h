#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

/**
 * @brief Reads the fields of one JSON object by the service's decoding rules.
 *
 * A required field must be present with its JSON type; an optional one may also be absent or
 * null. A number keeps its integer part (toward zero). Unknown keys are ignored. The first
 * failure is kept as a text naming the record and the field; later reads give defaults.
 */
class JsonReader
{
public:
    JsonReader(const QJsonObject &object, QString recordName);

    QString requiredText(const QString &key);
    std::optional<QString> optionalText(const QString &key);
    bool requiredBool(const QString &key);
    std::optional<bool> optionalBool(const QString &key);
    qint64 requiredNumber(const QString &key);
    /** A required number as written, fraction and size included (0 after a failure). */
    double requiredReal(const QString &key);
    std::optional<qint64> optionalNumber(const QString &key);
    std::optional<QJsonArray> optionalArray(const QString &key);
    std::optional<QJsonObject> optionalObject(const QString &key);

    bool ok() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    /** Integer part of a JSON number, or none when the value is no number or out of range. */
    static std::optional<qint64> integerPart(const QJsonValue &value);
    /** The JSON type's name as the failure texts use it ("a text", "a number", …). */
    static QString kindName(const QJsonValue &value);

private:
    /** The value under the key, or none (recording a failure) when it is missing or of another kind. */
    std::optional<QJsonValue> take(const QString &key, QJsonValue::Type type, bool required);
    void fail(const QString &text);

    QJsonObject m_object;
    QString m_recordName;
    QString m_error;
};
