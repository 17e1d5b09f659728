#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

/**
 * @brief A JSON object written as compact text with its keys in the order they were added.
 *
 * The service and the stored records fix the order of their keys, which QJsonObject would sort.
 */
class OrderedJsonObject
{
public:
    OrderedJsonObject &add(const QString &key, const QJsonValue &value);
    OrderedJsonObject &add(const QString &key, const OrderedJsonObject &object);
    OrderedJsonObject &add(const QString &key, const QList<OrderedJsonObject> &objects);
    /** The value, or null when it is absent. */
    template<typename T>
    OrderedJsonObject &add(const QString &key, const std::optional<T> &value)
    {
        return value ? add(key, *value) : add(key, QJsonValue(QJsonValue::Null));
    }

    /** The compact JSON text, e.g. {"b":1,"a":null}. */
    QByteArray toJson() const;

    /** One JSON value as compact text. */
    static QByteArray valueText(const QJsonValue &value);

private:
    OrderedJsonObject &addText(const QString &key, const QByteArray &valueJson);

    QByteArray m_members;
};
