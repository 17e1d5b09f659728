/*
 * Switches launch at login through one value in the user's Run key, named after the application.
 */
#include "RunKeyLaunchAtLogin.h"

#include "DesktopEntry.h"
#include "windows/RunKey.h"

#include <QDir>

RunKeyLaunchAtLogin::RunKeyLaunchAtLogin(QString program) : m_program(std::move(program))
{
}

bool RunKeyLaunchAtLogin::isEnabled() const
{
    // Only the value's presence counts; the command in it is not compared with m_program.
    return !readRunKeyEntry(DesktopEntry::name.toStdWString()).empty();
}

Outcome<void> RunKeyLaunchAtLogin::setEnabled(bool enabled)
{
    const std::wstring name = DesktopEntry::name.toStdWString();
    // Quoted, since a path may contain spaces.
    const QString command = u'"' + QDir::toNativeSeparators(m_program) + u'"';
    const std::string error = enabled ? writeRunKeyEntry(name, command.toStdWString()) : removeRunKeyEntry(name);
    if (!error.empty())
        return Outcome<void>::failure(QString::fromStdString(error));
    return {};
}
