/*
 * Points the desktop at the local proxies and later gives the user's own settings back. Applying
 * first undoes any earlier change, then reads the current values, writes the journal, and only
 * then touches the settings, so an interruption always leaves a record to restore from. Restoring
 * works the other way round: the settings come back first, and the journal goes last. A journal
 * that cannot be undone yet stays and blocks a new change.
 */
#include "SystemProxy.h"

#include "LogCategories.h"


namespace {

QString text(const std::string &value)
{
    return QString::fromStdString(value);
}

} // namespace

SystemProxy::SystemProxy(Backends backends, ProxyJournal journal, LoginRestoreEntry loginEntry)
    : m_backends(std::move(backends)), m_journal(std::move(journal)), m_loginEntry(std::move(loginEntry))
{
}

bool SystemProxy::apply(LocalProxyPorts ports)
{
    // The choice is made once and kept even when it is null, so an unknown desktop is not looked
    // up again.
    if (!m_sessionBackendChosen) {
        m_sessionBackend = m_backends.forSession();
        m_sessionBackendChosen = true;
    }
    if (!m_sessionBackend) {
        qCInfo(lcSystemProxy) << "No known desktop: the system proxy stays as it is";
        return false;
    }
    // A journal still here holds the user's values from before an earlier change: keep those.
    restore();
    // Going on here would read our own values as the user's and overwrite the only record of the
    // real ones.
    if (m_journal.read().value_or(std::nullopt)) {
        qCWarning(lcSystemProxy) << "The system proxy is left as it is: the earlier change could not be undone";
        return false;
    }

    ProxyJournalEntry entry{m_sessionBackend->name(), {}, m_sessionBackend->proxyValues(ports)};
    std::string error;
    const auto saved = m_sessionBackend->read(keysOf(entry.ours), error);
    if (!saved) {
        qCWarning(lcSystemProxy).noquote() << "The system proxy is left as it is: cannot read it:" << text(error);
        return false;
    }
    entry.saved = *saved;
    if (const auto written = m_journal.write(entry); !written) {
        qCWarning(lcSystemProxy).noquote() << "The system proxy is left as it is:" << written.error();
        return false;
    }
    // Only a warning, since the journal is already stored and the service restores from it at its
    // next start.
    if (const auto installed = m_loginEntry.install(); !installed)
        qCWarning(lcSystemProxy).noquote() << "No restore at the next login:" << installed.error();
    // A failed write may have changed some keys. The restore below puts those back and skips the
    // others, which do not hold our values.
    if (error = m_sessionBackend->write(entry.ours); !error.empty()) {
        qCWarning(lcSystemProxy).noquote() << "Cannot set the system proxy:" << text(error);
        restore();
        return false;
    }
    qCInfo(lcSystemProxy).noquote() << "System proxy set through" << text(entry.backend);
    return true;
}

// The login entry goes too, because it would find no usable journal to restore from.
void SystemProxy::setJournalAside(const QString &reason)
{
    const QString aside = m_journal.setAside();
    m_loginEntry.remove();
    qCWarning(lcSystemProxy).noquote() << reason << "- the proxy settings are left as they are; the journal is kept as"
                                       << (aside.isEmpty() ? m_journal.path() : aside);
}

void SystemProxy::restore()
{
    const auto journal = m_journal.read();
    if (!journal) {
        setJournalAside(journal.error());
        return;
    }
    if (!journal.value())
        return;
    const ProxyJournalEntry &entry = *journal.value();

    // Owns a store opened just for this call; the plain pointer below may refer to it, so it must
    // live until the end.
    std::unique_ptr<SystemProxyBackend> other;
    // The journal may come from another desktop: with "kde" recorded and a GNOME session, the KDE
    // store is opened by name.
    SystemProxyBackend *backend = m_sessionBackend && m_sessionBackend->name() == entry.backend ? m_sessionBackend.get() : nullptr;
    if (!backend && (other = m_backends.named(entry.backend)))
        backend = other.get();
    if (!backend) {
        qCWarning(lcSystemProxy).noquote() << "Cannot restore the proxy settings of" << text(entry.backend) << "here; the journal stays";
        return;
    }

    // Only what connecting itself writes, with values of their keys' types, is ever written back.
    std::string error = backend->check(entry.saved);
    if (error.empty())
        error = backend->check(entry.ours);
    if (!error.empty()) {
        setJournalAside(m_journal.path() + QStringLiteral(" is not a journal of this service: ") + text(error));
        return;
    }
    const auto current = backend->read(keysOf(entry.ours), error);
    if (!current) {
        qCWarning(lcSystemProxy).noquote() << "Cannot restore the proxy settings, the journal stays:" << text(error);
        return;
    }
    // If we wrote 'manual' over 'auto' and the mode is still 'manual', 'auto' is written back. If
    // the user has chosen 'none' since, the key is left out and 'none' stays.
    ProxyValues writeBack;
    for (const auto &[key, value] : entry.ours)
        if (current->at(key) == value) // a key the user changed since keeps their value
            writeBack[key] = entry.saved.at(key);
    if (error = backend->write(writeBack); !error.empty()) {
        qCWarning(lcSystemProxy).noquote() << "Cannot restore the proxy settings, the journal stays:" << text(error);
        return;
    }
    // Reached only after a successful write. Should the service end between these two lines, the
    // login entry runs once more, finds no journal and changes nothing; the other order could
    // leave a journal without its entry.
    m_journal.remove();
    m_loginEntry.remove();
    qCInfo(lcSystemProxy).noquote() << "System proxy restored through" << text(entry.backend);
}
