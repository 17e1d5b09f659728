/*
 * Turns launch at login on and off through one Run key value named after `DesktopEntry::name`, and
 * takes that value's presence as the state, so no separate flag is kept.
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
    // Only presence counts: a value that holds another path also reads as enabled.
    return RunKey::read(DesktopEntry::name.toStdWString()).has_value();
}

Outcome<void> RunKeyLaunchAtLogin::setEnabled(bool enabled)
{
    const std::wstring name = DesktopEntry::name.toStdWString();
    const std::wstring error = enabled ? RunKey::write(name, RunKey::commandFor(QDir::toNativeSeparators(m_program).toStdWString()))
                                       : RunKey::remove(name);
    if (!error.empty())
        return Outcome<void>::failure(QString::fromStdWString(error));
    return {};
}
