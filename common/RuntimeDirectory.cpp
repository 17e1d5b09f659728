/*
 * Finds the user's runtime directory and accepts it only if it is private to that user. location()
 * asks Qt for the path and passes it through checkPrivate, whose first failed check supplies the
 * error text. Nothing is created or repaired here.
 */
#include "RuntimeDirectory.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace RuntimeDirectory {

Outcome<void> checkPrivate(const QString &path)
{
    if (path.isEmpty())
        return Outcome<void>::failure(QStringLiteral("there is no private runtime directory; set XDG_RUNTIME_DIR to a directory that only you can use (mode 0700)"));
    if (!QDir::isAbsolutePath(path))
        return Outcome<void>::failure(QStringLiteral("the runtime directory \"%1\" is not an absolute path").arg(path));
#ifdef Q_OS_UNIX
    // lstat does not follow a link, so a link to a fitting directory still fails the directory
    // check below.
    struct stat status{};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Outcome<void>::failure(QStringLiteral("the runtime directory %1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(status.st_mode))
        return Outcome<void>::failure(QStringLiteral("the runtime directory %1 is not a directory").arg(path));
    // The effective user counts, since it is the one whose rights apply to file access.
    if (status.st_uid != ::geteuid())
        return Outcome<void>::failure(QStringLiteral("the runtime directory %1 belongs to another user").arg(path));
    // The mask also covers the set-id and sticky bits, so 01700 is refused just like 0755; the
    // error prints the mode in octal, padded to four digits.
    if ((status.st_mode & 07777) != S_IRWXU)
        return Outcome<void>::failure(QStringLiteral("the runtime directory %1 is open to other users (mode %2 instead of 0700)")
                                          .arg(path)
                                          .arg(status.st_mode & 07777, 4, 8, QLatin1Char('0')));
#endif
    // Reached outside Unix after the two path checks alone.
    return {};
}

Outcome<QString> location()
{
    // Qt falls back to a directory in /tmp when XDG_RUNTIME_DIR is unset or unfit, and gives an
    // empty (or, for a relative XDG_RUNTIME_DIR, a relative) path when that fails too.
    const QString path = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (const auto checked = checkPrivate(path); !checked)
        return Outcome<QString>::failure(checked.error());
    return path;
}

} // namespace RuntimeDirectory
