/*
 * Keeps the list of registry changes in a text file that is either read back whole or refused.
 * `write` secures the folder, encodes the list and swaps the new file into place; `read` loads the
 * file and hands it to `decodeJournal`, which checks size, ending, checksum and header before it
 * parses a line. Fields are separated by tabs and lines by line feeds, so names are escaped on the
 * way out and unescaped on the way in. A change to the line format has to be made in
 * `encodeJournal` and `changeOf` together.
 */
#include "RegistryJournal.h"
#include "WindowsText.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>

#include <memory>

namespace {

const char *const header = "tarnwick-registry-journal 1";
/** Far above what full-device mode writes (a rule, a few values); anything larger is not ours. */
constexpr std::size_t maxJournalBytes = 256 * 1024;

const char *rootName(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? "HKLM" : "HKCU";
}

const char *kindName(RegistryChange::Kind kind)
{
    switch (kind) {
    case RegistryChange::Kind::CreatedKey:
        return "created";
    case RegistryChange::Kind::AddedValue:
        return "added";
    case RegistryChange::Kind::ReplacedValue:
        break;
    }
    return "replaced";
}

/** FNV-1a: enough to tell a torn or altered file, which is all the checksum is for. */
std::string checksumOf(const std::string &text)
{
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3;
    char out[17];
    // Filled from the last digit backwards, since the lowest four bits come first. Leading zeros
    // stay, so the text always has 16 digits.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        out[i] = "0123456789abcdef"[hash & 0xf];
    out[16] = '\0';
    return out;
}

/** Keeps tabs and line ends out of a field: they separate the fields and the lines. */
std::string escaped(const std::wstring &field)
{
    std::string out;
    for (const char c : utf8Of(field)) {
        // The percent sign is escaped as well, or a name that really contains `%09` would be read
        // back as a tab. A tab becomes `%09`, and the text `%09` becomes `%2509`.
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            const char *const digits = "0123456789ABCDEF";
            out += '%';
            out += digits[(unsigned char)c >> 4];
            out += digits[c & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// Takes both cases: `escaped` writes capitals, `hexOf` small letters. -1 marks anything else.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::wstring> unescaped(const std::string &field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Two digits must follow the sign: `%4` at the end of a field is refused, while `%41` just
        // fits.
        if (i + 2 >= field.size())
            return std::nullopt;
        const int high = hexDigit(field[i + 1]);
        const int low = hexDigit(field[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += char(high << 4 | low);
        i += 2;
    }
    std::wstring wide = utf16Of(out);
    // If bytes went in and no text came out, the conversion failed. An empty field stays valid and
    // gives an empty name.
    if (wide.empty() != out.empty())
        return std::nullopt;
    return wide;
}

std::string hexOf(const std::vector<std::uint8_t> &bytes)
{
    std::string out;
    for (const std::uint8_t byte : bytes) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 0xf];
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> bytesOf(const std::string &hex)
{
    // Two digits make one byte, so an odd count means a digit is missing. An empty text is valid
    // and gives no bytes, as for a value without data.
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(std::uint8_t(high << 4 | low));
    }
    return out;
}

// Keeps empty parts, which the field counts in `changeOf` rely on: a replaced value with no data
// still has its sixth field. A text that ends in the separator yields an empty last part.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// Reads one line as `encodeJournal` writes it: kind, root and key, then the value's name, then
// type and data. The kind fixes the exact number of fields (3, 4 or 6), so a line with one too few
// or too many is refused.
std::optional<RegistryChange> changeOf(const std::string &line)
{
    const std::vector<std::string> fields = split(line, '\t');
    if (fields.size() < 3)
        return std::nullopt;
    RegistryChange change{};
    if (fields[0] == "created" && fields.size() == 3)
        change.kind = RegistryChange::Kind::CreatedKey;
    else if (fields[0] == "added" && fields.size() == 4)
        change.kind = RegistryChange::Kind::AddedValue;
    else if (fields[0] == "replaced" && fields.size() == 6)
        change.kind = RegistryChange::Kind::ReplacedValue;
    else
        return std::nullopt;
    if (fields[1] == "HKLM")
        change.root = RegistryRoot::LocalMachine;
    else if (fields[1] == "HKCU")
        change.root = RegistryRoot::CurrentUser;
    else
        return std::nullopt;
    // An empty key would mean the root itself, so it is refused. The value's name further down may
    // be empty, because that is how the registry names a key's default value.
    const std::optional<std::wstring> key = unescaped(fields[2]);
    if (!key || key->empty())
        return std::nullopt;
    change.key = *key;
    if (change.kind == RegistryChange::Kind::CreatedKey)
        return change;
    const std::optional<std::wstring> value = unescaped(fields[3]);
    if (!value)
        return std::nullopt;
    change.value = *value;
    if (change.kind == RegistryChange::Kind::AddedValue)
        return change;
    const std::string &type = fields[4];
    // At most two digits, checked before the conversion, so that `stoul` can neither throw nor
    // overflow here.
    if (type.empty() || type.size() > 2 || type.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    change.type = std::uint32_t(std::stoul(type));
    const auto data = bytesOf(fields[5]);
    if (!data)
        return std::nullopt;
    change.data = *data;
    return change;
}

struct LocalFreer
{
    void operator()(void *memory) const { LocalFree(memory); }
};

/** Makes the folder if needed and leaves it to SYSTEM and administrators alone, owner included. */
std::string secureFolder(const std::wstring &folder)
{
    // Protected: nothing inherited from ProgramData, where every user may create files.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The two entries are inherited by files and folders inside (OICI), which is how the journal
    // gets its protection: `write` creates it without an access list of its own.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"O:BAD:P(A;OICI;GA;;;SY)(A;OICI;GA;;;BA)", SDDL_REVISION_1, &descriptor, nullptr))
        return "Building the journal folder's access list failed: " + windowsErrorText(GetLastError());
    const std::unique_ptr<void, LocalFreer> owned(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // The access list given here takes effect only if this call creates the folder; an existing
    // one keeps its own and goes through the steps below.
    if (CreateDirectoryW(folder.c_str(), &attributes))
        return {};
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return "Creating " + utf8Of(folder) + " failed: " + windowsErrorText(GetLastError());
    // A folder made by someone else first gets our owner and access list, so that its maker
    // cannot leave us a journal of their own.
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    PSID owner = nullptr;
    // Both calls return pointers into `descriptor`, not copies, so `owned` has to live until the
    // access list is set.
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    GetSecurityDescriptorOwner(descriptor, &owner, &defaulted);
    // A copy, because the function below takes the path as a writable buffer.
    std::wstring path = folder;
    const DWORD code = SetNamedSecurityInfoW(path.data(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                             owner, nullptr, dacl, nullptr);
    return code == ERROR_SUCCESS ? std::string() : "Securing " + utf8Of(folder) + " failed: " + windowsErrorText(code);
}

// `C:\Data\journal.txt` gives `C:\Data`; a bare file name gives the current folder.
std::wstring folderOf(const std::wstring &path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

} // namespace

std::string encodeJournal(const std::vector<RegistryChange> &changes)
{
    std::string text = std::string(header) + "\n";
    for (const RegistryChange &change : changes) {
        text += std::string(kindName(change.kind)) + "\t" + rootName(change.root) + "\t" + escaped(change.key);
        // A created key has no more fields. An added value needs only its name, since undoing
        // deletes it; a replaced one also carries the old type and bytes to write back.
        if (change.kind != RegistryChange::Kind::CreatedKey)
            text += "\t" + escaped(change.value);
        if (change.kind == RegistryChange::Kind::ReplacedValue)
            text += "\t" + std::to_string(change.type) + "\t" + hexOf(change.data);
        text += "\n";
    }
    // The checksum covers everything before the `end` line, header and line feeds included. A file
    // cut short loses this line or part of it, and so is noticed.
    return text + "end\t" + checksumOf(text) + "\n";
}

std::optional<std::vector<RegistryChange>> decodeJournal(const std::string &text, std::string &error)
{
    const std::size_t endLine = text.rfind("end\t");
    // The order matters: an empty text has no `end` line, so `back` is not reached for it.
    // Searching from the end finds the closing line even if a name earlier ends in "end". That
    // line must start the text or follow a line feed.
    if (text.size() > maxJournalBytes || endLine == std::string::npos || text.back() != '\n' || (endLine != 0 && text[endLine - 1] != '\n')) {
        error = "the journal is torn or not a journal";
        return std::nullopt;
    }
    const std::string body = text.substr(0, endLine);
    // Skips the four characters of `end` and its tab and leaves out the final line feed. The
    // length cannot go below zero: the text ends in a line feed, so it has at least five
    // characters from `endLine` on.
    if (text.substr(endLine + 4, text.size() - endLine - 5) != checksumOf(body)) {
        error = "the journal's checksum does not match its changes";
        return std::nullopt;
    }
    std::vector<std::string> lines = split(body, '\n');
    lines.pop_back(); // after the last line break
    // The list is empty when nothing stood before the `end` line, so that is tested before `front`
    // is used.
    if (lines.empty() || lines.front() != header) {
        error = "the journal is of an unknown version";
        return std::nullopt;
    }
    std::vector<RegistryChange> changes;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::optional<RegistryChange> change = changeOf(lines[i]);
        if (!change) {
            error = "line " + std::to_string(i + 1) + " of the journal is not a change";
            return std::nullopt;
        }
        changes.push_back(*change);
    }
    return changes;
}

std::wstring RegistryJournal::defaultPath(std::string &error)
{
    wchar_t *folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder);
    const std::wstring path = SUCCEEDED(result) && folder ? std::wstring(folder) + L"\\Tarnwick VPN\\registry-journal.txt" : std::wstring();
    // Freed on failure too; a null pointer is allowed here.
    CoTaskMemFree(folder);
    if (path.empty())
        error = "Windows does not say where ProgramData is";
    return path;
}

std::optional<std::vector<RegistryChange>> RegistryJournal::read(std::string &error) const
{
    const HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        // No file, or no folder yet, means that nothing is waiting to be undone: an empty list,
        // not an error.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return std::vector<RegistryChange>{};
        error = "Reading " + utf8Of(m_path) + " failed: " + windowsErrorText(code);
        return std::nullopt;
    }
    // One byte more than the limit, so that a file that is too large shows up as such in
    // `decodeJournal` instead of being silently cut to the limit.
    std::string text(maxJournalBytes + 1, '\0');
    DWORD bytes = 0;
    const BOOL read = ReadFile(file, text.data(), DWORD(text.size()), &bytes, nullptr);
    CloseHandle(file);
    if (!read) {
        error = "Reading " + utf8Of(m_path) + " failed: " + windowsErrorText(GetLastError());
        return std::nullopt;
    }
    text.resize(bytes);
    std::string why;
    std::optional<std::vector<RegistryChange>> changes = decodeJournal(text, why);
    if (!changes)
        error = utf8Of(m_path) + ": " + why;
    return changes;
}

std::string RegistryJournal::write(const std::vector<RegistryChange> &changes) const
{
    // Done before every write, so the folder has our owner and access list before any journal is
    // placed in it.
    if (std::string error = secureFolder(folderOf(m_path)); !error.empty())
        return error;
    const std::string text = encodeJournal(changes);
    // The new text goes to a file beside the journal; in the same folder the final move is a
    // rename, and the old journal stays whole until then.
    const std::wstring next = m_path + L".new";
    const HANDLE file = CreateFileW(next.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "Writing " + utf8Of(next) + " failed: " + windowsErrorText(GetLastError());
    DWORD written = 0;
    // On the disk before it replaces the journal, so that a power cut leaves one whole journal.
    const bool whole = WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size() && FlushFileBuffers(file);
    // Kept now, because closing the file may change the last error. The message below uses it when
    // writing failed, and asks afresh when only the move did.
    const DWORD code = GetLastError();
    CloseHandle(file);
    if (!whole || !MoveFileExW(next.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const std::string error = "Writing " + utf8Of(m_path) + " failed: " + windowsErrorText(whole ? GetLastError() : code);
        DeleteFileW(next.c_str());
        return error;
    }
    return {};
}

std::string RegistryJournal::remove() const
{
    // A journal that is not there counts as removed, so undoing without any recorded change
    // succeeds.
    if (DeleteFileW(m_path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND)
        return {};
    return "Removing " + utf8Of(m_path) + " failed: " + windowsErrorText(GetLastError());
}

void RegistryJournal::setAside() const
{
    SYSTEMTIME now;
    GetSystemTime(&now);
    wchar_t stamp[32];
    // The stamp is in UTC and takes 27 characters plus the closing zero, which fits the 32 of the
    // buffer.
    swprintf(stamp, 32, L".unreadable-%04u%02u%02uT%02u%02u%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    // Renamed rather than deleted, so the contents remain for someone to look at, while the next
    // `read` finds no journal under the usual name.
    MoveFileExW(m_path.c_str(), (m_path + stamp).c_str(), MOVEFILE_REPLACE_EXISTING);
}
