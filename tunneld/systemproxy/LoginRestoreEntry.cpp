/*
 * Registers a command that runs the service with its restore option at the next login, and takes
 * it away again. Windows gets a Run key entry, other systems a desktop file in the autostart
 * folder. Both install and remove derive the place from the same entry name, so remove finds what
 * install made. SystemProxy installs the entry after the journal is written and removes it after
 * the journal is gone.
 */
#include "LoginRestoreEntry.h"

#include "DesktopExec.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include "windows/RunKey.h"
#endif

namespace {

const QString entryName = QStringLiteral("tarnwick-vpn-restore-proxy");
// Must stay equal to the option that main.cpp parses.
const QString restoreOption = QStringLiteral("--restore-system-proxy");

} // namespace

LoginRestoreEntry::LoginRestoreEntry(QString program, QString autostartFolder)
    : m_program(std::move(program)), m_autostartFolder(std::move(autostartFolder))
{
}

QString LoginRestoreEntry::defaultAutostartFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + QStringLiteral("/autostart");
}

QString LoginRestoreEntry::entryPath() const
{
    return m_autostartFolder + QLatin1Char('/') + entryName + QStringLiteral(".desktop");
}

Outcome<void> LoginRestoreEntry::install() const
{
#ifdef Q_OS_WIN
    // The quotes keep a program path with spaces together as one argument.
    const QString command = QLatin1Char('"') + QDir::toNativeSeparators(m_program) + QStringLiteral("\" ") + restoreOption;
    if (const std::string error = writeRunKeyEntry(entryName.toStdWString(), command.toStdWString()); !error.empty())
        return Outcome<void>::failure(QString::fromStdString(error));
    return {};
#else
    const auto exec = desktopExecArgument(m_program);
    if (!exec)
        return Outcome<void>::failure(exec.error());
    if (!QDir().mkpath(m_autostartFolder))
        return Outcome<void>::failure(QStringLiteral("Cannot create %1").arg(m_autostartFolder));
    // Both placeholders are filled in one call, so a "%2" inside the program's path is not
    // replaced in turn.
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Tarnwick VPN proxy restore\n"
                                         "Comment=Gives back the proxy settings that Tarnwick VPN changed before it stopped\n"
                                         "Exec=%1 %2\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n")
                              .arg(exec.value(), restoreOption);
    // The file appears under its final name only on commit, so a login never finds half an entry.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit())
        return Outcome<void>::failure(QStringLiteral("Cannot write %1: %2").arg(entryPath(), file.errorString()));
    return {};
#endif
}

void LoginRestoreEntry::remove() const
{
#ifdef Q_OS_WIN
    removeRunKeyEntry(entryName.toStdWString());
#else
    // A missing file is no error here, so the result is not looked at.
    QFile::remove(entryPath());
#endif
}
