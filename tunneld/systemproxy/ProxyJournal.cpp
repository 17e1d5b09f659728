/*
 * Stores one proxy change as a JSON object, with the backend's name and the values before and
 * after, so that a later process can undo it. A setting without a value is a JSON null in both
 * directions. Reading is strict and fails on anything incomplete, because SystemProxy::restore
 * relies on a saved value for each key that was written. Writing replaces the file as a whole, so
 * an interruption leaves either the old journal or the new one.
 */
#include "ProxyJournal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

/** A journal holds a few short settings; anything larger is not ours. */
constexpr qint64 maxJournalBytes = 64 * 1024;

// A key without a value is written as null and not left out, since read refuses a journal in which
// a written key has no saved entry.
QJsonObject toJson(const ProxyValues &values)
{
    QJsonObject object;
    for (const auto &[key, value] : values)
        object.insert(QString::fromStdString(key), value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue(QJsonValue::Null));
    return object;
}

// A single member that is neither a string nor null refuses the whole object. A missing "saved" or
// "ours" arrives as an undefined value, which is no object, and gives none as well.
std::optional<ProxyValues> valuesFrom(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    ProxyValues values;
    const QJsonObject object = json.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString())
            values[it.key().toStdString()] = it->toString().toStdString();
        else if (it->isNull())
            values[it.key().toStdString()] = std::nullopt;
        else
            return std::nullopt;
    }
    return values;
}

/** Makes a rename inside the folder survive a power cut. */
void syncFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_UNIX
    // Best effort: if the folder cannot be opened, the sync is skipped without an error.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

} // namespace

ProxyJournal::ProxyJournal(QString path) : m_path(std::move(path)) {}

QString ProxyJournal::defaultPath()
{
#ifdef Q_OS_LINUX
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset variable fails this test just as a relative path does, so both lead to the folder
    // under the home directory.
    if (!QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tarnwick-vpn/system-proxy.json");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tarnwick/system-proxy.json");
#endif
}

Outcome<std::optional<ProxyJournalEntry>> ProxyJournal::read() const
{
    using Result = Outcome<std::optional<ProxyJournalEntry>>;
    QFile file(m_path);
    // No journal is a success without an entry, which callers must tell apart from a failure:
    // restore has nothing to do for the first and sets the file aside for the second.
    if (!file.exists())
        return Result(std::nullopt);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("Cannot open %1: %2").arg(m_path, file.errorString()));
    // Tested before reading, so that a huge file is never loaded into memory.
    if (file.size() > maxJournalBytes)
        return Result::failure(QStringLiteral("%1 is larger than a journal can be").arg(m_path));
    // Text that is not JSON gives an empty object here; the backend name is then empty and the
    // check below refuses it.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    const QJsonObject object = document.object();
    ProxyJournalEntry entry;
    entry.backend = object.value(QStringLiteral("backend")).toString().toStdString();
    const auto saved = valuesFrom(object.value(QStringLiteral("saved")));
    const auto ours = valuesFrom(object.value(QStringLiteral("ours")));
    if (entry.backend.empty() || !saved || !ours || ours->empty())
        return Result::failure(QStringLiteral("%1 is not a proxy journal").arg(m_path));
    // Restoring looks up the saved value of each written key with at(), which would throw for a
    // missing one. Extra saved keys do no harm.
    for (const auto &[key, value] : *ours)
        if (!saved->contains(key))
            return Result::failure(QStringLiteral("%1 has no saved value for %2").arg(m_path, QString::fromStdString(key)));
    entry.saved = *saved;
    entry.ours = *ours;
    return Result(std::optional(std::move(entry)));
}

Outcome<void> ProxyJournal::write(const ProxyJournalEntry &entry) const
{
    const QString folder = QFileInfo(m_path).absolutePath();
    // The journal tells how this user reaches the network: the folder is made owner-only and
    // the file is 0600, whatever the umask.
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Only the last folder gets the narrow permissions; its parents are created with the usual
    // ones.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // mkdir also returns false when the folder is already there, so isDir tells that case from a
    // real failure.
    if (!QDir().mkdir(folder, ownerOnly | QFile::ExeOwner) && !QFileInfo(folder).isDir())
        return Outcome<void>::failure(QStringLiteral("Cannot create %1").arg(folder));
    const QJsonObject object{{QStringLiteral("backend"), QString::fromStdString(entry.backend)},
                             {QStringLiteral("saved"), toJson(entry.saved)},
                             {QStringLiteral("ours"), toJson(entry.ours)}};
    // The order of the steps matters: permissions are narrowed before the first byte is written,
    // and commit comes last. When a step fails, the earlier journal stays in place.
    QSaveFile file(m_path);
    // QSaveFile syncs the new file before it renames it over the old one.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit())
        return Outcome<void>::failure(QStringLiteral("Cannot write %1: %2").arg(m_path, file.errorString()));
    syncFolder(folder);
    return {};
}

void ProxyJournal::remove() const
{
    // Without the sync a power cut could bring the removed journal back, and the next start would
    // try to restore from it.
    if (QFile::remove(m_path))
        syncFolder(QFileInfo(m_path).absolutePath());
}

QString ProxyJournal::setAside() const
{
    // The time down to the millisecond keeps journals set aside earlier from being in the way;
    // QFile::rename does not overwrite an existing file. An empty result means that the journal
    // kept its old name.
    const QString aside = m_path + QStringLiteral(".unreadable-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddThhmmsszzz"));
    return QFile::rename(m_path, aside) ? aside : QString();
}
