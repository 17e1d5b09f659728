#pragma once

#include "Outcome.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

/** @brief One server the sandbox offers; its relay listens on `ip`:`port`. */
struct SandboxServer
{
    QString ip;
    quint16 port = 0;
    std::optional<QString> name;
    QString countryCode;
    bool vip = false;

    QHostAddress address() const { return QHostAddress(ip); }
    /** The server list's form: {"ip","port","name","countryCode","vip"}, "name" left out when there is none. */
    QJsonObject toJson() const;
};

/**
 * @brief The one table of the sandbox's servers (servers.json). The server list answers with it,
 * the relays listen on its addresses, and the build puts its addresses into the server
 * certificate.
 */
class ServerTable
{
public:
    ServerTable() = default;
    explicit ServerTable(QList<SandboxServer> servers) : m_servers(std::move(servers)) {}

    /** The table built into the sandbox. */
    static const ServerTable &builtIn();
    /** Reads a table; every server must sit on a loopback address. */
    static Outcome<ServerTable> fromJson(const QByteArray &json);

    const QList<SandboxServer> &servers() const { return m_servers; }
    QJsonArray toJson() const;

private:
    QList<SandboxServer> m_servers;
};
