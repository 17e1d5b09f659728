#pragma once

#include "LoginRestoreEntry.h"
#include "ProxyJournal.h"
#include "SystemProxyBackend.h"

#include <functional>

/**
 * @brief Points the desktop's applications at the local proxies while the tunnel is up, and
 * gives the user's own settings back afterwards, also after a crash.
 *
 * Before the first change the values about to change are saved in the journal. Restoring
 * writes back the saved value of every key that still holds ours, so that a setting the user
 * changed in between stays as they set it; then the journal goes.
 */
class SystemProxy
{
public:
    /** The store of the desktop this runs on, and the store of any name a journal may record. */
    struct Backends
    {
        std::function<std::unique_ptr<SystemProxyBackend>()> forSession;
        std::function<std::unique_ptr<SystemProxyBackend>(const std::string &name)> named;
    };

    SystemProxy(Backends backends, ProxyJournal journal, LoginRestoreEntry loginEntry);

    /** Points the desktop at the ports; false when nothing was changed (no known desktop, or a failure). */
    bool apply(LocalProxyPorts ports);
    /** Gives the user's settings back when a journal says they were changed; a journal it cannot
     *  read is set aside and nothing is changed. */
    void restore();

private:
    /** Keeps an untrusted journal for a person to look at and changes nothing. */
    void setJournalAside(const QString &reason);

    Backends m_backends;
    ProxyJournal m_journal;
    LoginRestoreEntry m_loginEntry;
    std::unique_ptr<SystemProxyBackend> m_sessionBackend;
    bool m_sessionBackendChosen = false;
};
