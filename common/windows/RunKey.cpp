/*
 * Writes, removes and reads single values under the current user's Run key; each call names the
 * key by its path, so no handle is shared between them.
 */
#include "RunKey.h"

#include <windows.h>

namespace {

const wchar_t *const runKeyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string failure(const char *what, LONG status)
{
    return std::string(what) + " failed with Windows error " + std::to_string(status);
}

} // namespace

std::string writeRunKeyEntry(const std::wstring &name, const std::wstring &commandLine)
{
    // The size is in bytes and counts the terminating null: a command of two characters gives (2 +
    // 1) * 2 = 6.
    const DWORD bytes = DWORD((commandLine.size() + 1) * sizeof(wchar_t));
    const LONG status = RegSetKeyValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str(), REG_SZ, commandLine.c_str(), bytes);
    return status == ERROR_SUCCESS ? std::string() : failure("Writing the Run key", status);
}

std::string removeRunKeyEntry(const std::wstring &name)
{
    const LONG status = RegDeleteKeyValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str());
    // An absent value gives ERROR_FILE_NOT_FOUND, so removing the same name twice succeeds both
    // times.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? std::string() : failure("Removing from the Run key", status);
}

std::wstring readRunKeyEntry(const std::wstring &name)
{
    wchar_t buffer[2048];
    DWORD bytes = sizeof(buffer);
    const LONG status = RegGetValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &bytes);
    return status == ERROR_SUCCESS ? std::wstring(buffer) : std::wstring();
}
