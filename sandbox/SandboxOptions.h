#pragma once

#include "Outcome.h"

#include <QHostAddress>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

/** @brief What the sandbox's command line asks for (see docs/sandbox.md). */
struct SandboxOptions
{
    std::optional<quint16> port;  ///< none: the port of the profile's "serviceSite"; 0: any free port
    std::optional<quint16> relayPort;  ///< none: each relay on its table port; 0: each on any free port
    QString dataDir;
    QString profilePath;          ///< empty: the sandbox profile built into the program
    QString endSubscriptionUid;   ///< set: end that device's time in the database and exit
    /** Names the relays resolve themselves, to these addresses: pages only the far end of the tunnel reaches. */
    QMap<QString, QHostAddress> relayHosts;

    /** Reads the arguments; --help and --version print and exit, like any bad option. */
    static Outcome<SandboxOptions> parse(const QStringList &arguments);
    /** ~/.local/share/tarnwick-sandbox, or the platform's counterpart. */
    static QString defaultDataDir();
};
