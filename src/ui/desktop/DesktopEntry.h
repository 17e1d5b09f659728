#pragma once

#include <QString>

/** @brief How the desktop knows the client: its application id (desktop entry, icon, metainfo) and name. */
namespace DesktopEntry {
inline const QString id = QStringLiteral("com.tarnwick.vpn");
inline const QString name = QStringLiteral("Tarnwick VPN");
} // namespace DesktopEntry
