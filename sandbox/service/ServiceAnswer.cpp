/*
 * Serialises an answer as compact JSON, adding "data" only for code Ok, so a refusal carries just
 * code and message.
 */
#include "ServiceAnswer.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray ServiceAnswer::toJson() const
{
    QJsonObject envelope{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    if (code == Ok)
        envelope.insert(QStringLiteral("data"), data);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}
