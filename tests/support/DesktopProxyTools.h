#pragma once

#include <QString>

/**
 * @brief Reads and writes a desktop's proxy settings with the desktop's own command line tools,
 * as a user's settings application would: `gsettings` for GNOME (keys "schema:key", GVariant
 * text values), `kreadconfig5`/`kwriteconfig5` for KDE (kioslaverc's "Proxy Settings" keys).
 */
struct DesktopProxyTools
{
    QString desktop; ///< "GNOME" or "KDE", as XDG_CURRENT_DESKTOP names them

    /** The value, or a text in parentheses saying why the tool failed. */
    QString get(const QString &key) const;
    void set(const QString &key, const QString &value) const;
};
