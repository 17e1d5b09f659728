/*
 * Reads the server table from JSON, checks it, and writes it back as the server list. fromJson()
 * takes all entries or none: the first bad one fails the whole table. builtIn() sends the embedded
 * file through the same checks and ends the program if they fail.
 */
#include "ServerTable.h"

#include "JsonReader.h"

#include <QFile>
#include <QJsonDocument>

QJsonObject SandboxServer::toJson() const
{
    QJsonObject object{{QStringLiteral("ip"), ip}, {QStringLiteral("port"), port}};
    if (name)
        object.insert(QStringLiteral("name"), *name);
    object.insert(QStringLiteral("countryCode"), countryCode);
    object.insert(QStringLiteral("vip"), vip);
    return object;
}

Outcome<ServerTable> ServerTable::fromJson(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Text that is not JSON gives a null document, which is no array either, so both cases end
    // here.
    if (!document.isArray())
        return Outcome<ServerTable>::failure(QStringLiteral("the server table must be a JSON array"));
    ServerTable table;
    for (const QJsonValue &entry : document.array()) {
        JsonReader reader(entry.toObject(), QStringLiteral("SandboxServer"));
        SandboxServer server;
        server.ip = reader.requiredText(QStringLiteral("ip"));
        // Kept in 64 bits until the range check below; 65537 narrowed at once would pass as port
        // 1.
        const qint64 port = reader.requiredNumber(QStringLiteral("port"));
        server.name = reader.optionalText(QStringLiteral("name"));
        server.countryCode = reader.requiredText(QStringLiteral("countryCode"));
        server.vip = reader.requiredBool(QStringLiteral("vip"));
        if (!reader.ok())
            return Outcome<ServerTable>::failure(reader.error());
        // A text that is no IP address gives a null QHostAddress, which is not loopback, so it is
        // refused here as well.
        if (!server.address().isLoopback() || port < 1 || port > 65535)
            return Outcome<ServerTable>::failure(QStringLiteral("%1:%2 is not a loopback address and port").arg(server.ip).arg(port));
        server.port = quint16(port);
        table.m_servers.append(server);
    }
    return table;
}

const ServerTable &ServerTable::builtIn()
{
    // The build checked the table (and made the certificate from it); a failure here is a
    // broken build.
    static const ServerTable table = [] {
        QFile file(QStringLiteral(":/sandbox/servers.json"));
        // A file that cannot be opened becomes empty input, which fromJson() refuses, so it
        // reaches qFatal like a malformed table.
        auto table = fromJson(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        if (!table)
            qFatal("Built-in server table: %s", qPrintable(table.error()));
        return std::move(table).value();
    }();
    return table;
}

QJsonArray ServerTable::toJson() const
{
    QJsonArray list;
    for (const SandboxServer &server : m_servers)
        list.append(server.toJson());
    return list;
}
