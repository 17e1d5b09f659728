/*
 * Treats the presence of one file as the whole on/off state: turning on writes the entry, turning
 * off removes it, and the query looks for it on disk. No flag is cached, so an entry added or
 * deleted by another program counts at the next query.
 */
#include "XdgAutostart.h"

#include "DesktopEntry.h"
#include "DesktopExec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

XdgAutostart::XdgAutostart(QString autostartDir, QString program) : m_dir(std::move(autostartDir)), m_program(std::move(program))
{
}

XdgAutostart XdgAutostart::forCurrentUser()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // `applicationFilePath()` needs the application object, so call this only once that exists.
    return XdgAutostart(QDir(config).filePath(QStringLiteral("autostart")), QCoreApplication::applicationFilePath());
}

QString XdgAutostart::entryPath() const
{
    return QDir(m_dir).filePath(DesktopEntry::id + QStringLiteral(".desktop"));
}

bool XdgAutostart::isEnabled() const
{
    // The content is not read: an entry that runs another path counts as enabled too.
    return QFile::exists(entryPath());
}

Outcome<QByteArray> XdgAutostart::entryText(const QString &program)
{
    const auto exec = desktopExecArgument(program);
    if (!exec)
        return Outcome<QByteArray>::failure(exec.error());
    // One `arg()` call with all three values replaces the markers in a single pass, so a `%3`
    // inside the program's path is not taken for a marker.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Icon=%3\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(DesktopEntry::name, exec.value(), DesktopEntry::id);
    return text.toUtf8();
}

Outcome<void> XdgAutostart::setEnabled(bool enabled)
{
    if (!enabled) {
        QFile entry(entryPath());
        // Turning off what is already off succeeds.
        if (entry.exists() && !entry.remove())
            return Outcome<void>::failure(QStringLiteral("Cannot remove %1: %2").arg(entryPath(), entry.errorString()));
        return {};
    }
    if (!QDir().mkpath(m_dir))
        return Outcome<void>::failure(QStringLiteral("Cannot create the folder %1").arg(m_dir));
    // Built before the file is opened, so a path that cannot be used leaves an existing entry as
    // it was.
    const auto text = entryText(m_program);
    if (!text)
        return Outcome<void>::failure(text.error());
    // Written beside the final name and renamed over it: a session starting meanwhile sees
    // the whole entry or none.
    QSaveFile entry(entryPath());
    // Only `commit()` puts the new text under the final name; if an earlier step fails, the old
    // entry stays.
    if (!entry.open(QIODevice::WriteOnly) || entry.write(text.value()) < 0 || !entry.commit())
        return Outcome<void>::failure(QStringLiteral("Cannot write %1: %2").arg(entryPath(), entry.errorString()));
    return {};
}
