/*
 * Builds a JSON object by appending finished text. Each add turns its value into compact JSON and
 * ends in addText, which keeps the members joined by commas but without the outer braces. toJson
 * puts the braces on a copy, so members can still be added afterwards.
 */
#include "OrderedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

QByteArray OrderedJsonObject::valueText(const QJsonValue &value)
{
    // QJsonDocument writes only objects and arrays: write a one-element array and unwrap it.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets: ["a"] becomes "a" with its quotes, and [null] becomes null.
    return array.sliced(1, array.size() - 2);
}

OrderedJsonObject &OrderedJsonObject::addText(const QString &key, const QByteArray &valueJson)
{
    if (!m_members.isEmpty())
        m_members += ',';
    // The key passes through valueText to be quoted and escaped. A key added twice is written
    // twice.
    m_members += valueText(key) + ':' + valueJson;
    return *this;
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QJsonValue &value)
{
    return addText(key, valueText(value));
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const OrderedJsonObject &object)
{
    return addText(key, object.toJson());
}

OrderedJsonObject &OrderedJsonObject::add(const QString &key, const QList<OrderedJsonObject> &objects)
{
    QByteArray items;
    for (const OrderedJsonObject &object : objects)
        items += (items.isEmpty() ? "" : ",") + object.toJson();
    return addText(key, '[' + items + ']');
}

QByteArray OrderedJsonObject::toJson() const
{
    return '{' + m_members + '}';
}
