#pragma once

#include "api/Address.h"

#include <QObject>
#include <QStringList>

class SettingsStore;

/**
 * @brief The servers the user keeps at hand: the favourites they starred, and the last three
 * they connected to, the latest first. Both are saved in the preferences as "ip:port" texts, so a
 * server is known again after a restart even when the catalogue's entry for it is a new object.
 */
class ServerShortlist : public QObject
{
    Q_OBJECT

public:
    static constexpr int recentCount = 3;

    /** Reads both lists from `settings`; an entry that is no "ip:port" is left out. */
    explicit ServerShortlist(SettingsStore &settings, QObject *parent = nullptr);

    /** The "ip:port" key of a server; the automatic entry has none. */
    static QString keyOf(const Address &server);

    bool isFavourite(const Address &server) const;
    /** Stars the server, or unstars a starred one, and saves the favourites. */
    void toggleFavourite(const Address &server);
    /** The keys of the last servers connected to, the latest first. */
    const QStringList &recent() const { return m_recent; }
    /** A tunnel came up to `server`: it becomes the first recent one (the automatic entry is never kept). */
    void recordConnected(const Address &server);

Q_SIGNALS:
    void changed();

private:
    SettingsStore &m_settings;
    QStringList m_favourites;
    QStringList m_recent;
};
