#pragma once

// Launch at login on Windows: a value in the current user's Run key
// (HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run), which Explorer starts at
// the next sign-in. No Qt here: the Windows build and its tests use this file alone.

#include <optional>
#include <string>

namespace RunKey {

/** The command of the value `name`, or none when there is no such value. */
std::optional<std::wstring> read(const std::wstring &name);
/** Sets the value `name` to the command; an empty text on success, else what failed. */
std::wstring write(const std::wstring &name, const std::wstring &command);
/** Deletes the value `name`; a missing value is no failure. An empty text on success, else what failed. */
std::wstring remove(const std::wstring &name);
/** The command that starts the program: its path in double quotes. */
std::wstring commandFor(const std::wstring &programPath);

} // namespace RunKey
