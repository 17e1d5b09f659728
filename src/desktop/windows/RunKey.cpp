/*
 * Reads, writes and deletes one text value in the current user's Run key through the Win32
 * registry API. Reading goes by path and asks twice, first for the size and then for the text.
 * Writing and deleting open the key through one helper, act on it, and close the handle before
 * they judge the status.
 */
#include "RunKey.h"

#include <windows.h>

#include <vector>

namespace {

const wchar_t runKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// A command longer than this is not one that this program wrote.
constexpr DWORD maxCommandBytes = 64 * 1024;

std::wstring failure(const wchar_t *what, LSTATUS status)
{
    return std::wstring(what) + L" failed with code " + std::to_wstring(status);
}

/** The Run key opened with `access`; null when it cannot be opened. */
HKEY openRunKey(REGSAM access, LSTATUS *status)
{
    // The key is created when it is missing, so a first write needs no setup. The caller owns the
    // returned handle and must close it.
    HKEY key = nullptr;
    *status = RegCreateKeyExW(HKEY_CURRENT_USER, runKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr);
    return *status == ERROR_SUCCESS ? key : nullptr;
}

} // namespace

namespace RunKey {

std::optional<std::wstring> read(const std::wstring &name)
{
    DWORD type = 0;
    DWORD bytes = 0;
    // Without a buffer the call reports only the size, in bytes and not in characters.
    LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str(), RRF_RT_REG_SZ, &type, nullptr, &bytes);
    if (status != ERROR_SUCCESS || bytes > maxCommandBytes)
        return std::nullopt;
    // One spare character keeps the text zero-terminated: 20 bytes give 11 characters, so the
    // second call is offered 22 bytes.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = DWORD(text.size() * sizeof(wchar_t));
    // A value that has outgrown the buffer since the first call fails here and reads as none.
    status = RegGetValueW(HKEY_CURRENT_USER, runKeyPath, name.c_str(), RRF_RT_REG_SZ, &type, text.data(), &bytes);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text.data());
}

std::wstring write(const std::wstring &name, const std::wstring &command)
{
    LSTATUS status = ERROR_SUCCESS;
    HKEY key = openRunKey(KEY_SET_VALUE, &status);
    if (!key)
        return failure(L"Opening the Run key", status);
    // The size is in bytes and includes the terminator: 5 characters take (5 + 1) * 2 = 12 bytes.
    const DWORD bytes = DWORD((command.size() + 1) * sizeof(wchar_t));
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()), bytes);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::wstring() : failure(L"Writing the Run key's value", status);
}

std::wstring remove(const std::wstring &name)
{
    LSTATUS status = ERROR_SUCCESS;
    HKEY key = openRunKey(KEY_SET_VALUE, &status);
    if (!key)
        return failure(L"Opening the Run key", status);
    status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? std::wstring() : failure(L"Deleting the Run key's value", status);
}

std::wstring commandFor(const std::wstring &programPath)
{
    // The quotes keep a path with spaces together as one program name.
    return L"\"" + programPath + L"\"";
}

} // namespace RunKey
