#pragma once

#include "SystemProxyBackend.h"
#include "Outcome.h"

#include <QString>

/** @brief What the journal keeps while the desktop points at the local proxies. */
struct ProxyJournalEntry
{
    std::string backend; ///< the store that was changed, by its name
    ProxyValues saved;   ///< the user's values from before, for every key in `ours`
    ProxyValues ours;    ///< what connecting wrote
};

/**
 * @brief The user's own proxy settings, saved before the first change, so that they come back
 * after a disconnect, a crash, a power cut or a reboot.
 *
 * One small JSON file, replaced atomically and synced to the disk with its folder.
 */
class ProxyJournal
{
public:
    explicit ProxyJournal(QString path);

    /** `$XDG_STATE_HOME/tarnwick-vpn/system-proxy.json` (else under ~/.local/state); elsewhere the app data. */
    static QString defaultPath();

    const QString &path() const { return m_path; }
    /** The entry; none when there is no journal; a failure when it cannot be read or makes no sense. */
    Outcome<std::optional<ProxyJournalEntry>> read() const;
    Outcome<void> write(const ProxyJournalEntry &entry) const;
    void remove() const;
    /** Renames an unreadable journal aside, so that it is kept for a person to look at; its new path. */
    QString setAside() const;

private:
    QString m_path;
};
