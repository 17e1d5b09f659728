// The registry journal: its text round-trips every kind of change, and a torn, altered or foreign
// journal is refused; a refused journal is set aside with nothing changed, and writes outside the
// given places are refused. Against Wine's registry, under HKCU.
#include "common/windows/JournaledRegistry.h"
#include "tests/windows/Check.h"

#include <aclapi.h>

#include <fstream>

namespace {

// Lies under HKCU, where a normal user may write, and is deleted as a whole at the end of the last
// test.
const std::wstring testRoot = L"Software\\Tarnwick VPN test\\journal";

/** The journal's last line, computed here from the format's definition (FNV-1a, 64 bits, hex). */
std::string sealed(const std::string &body)
{
    // This is the FNV-1a offset basis. Each byte is XORed in before the multiplication; the other
    // order would be plain FNV-1. The loop reads unsigned chars because a byte such as 0xff would
    // otherwise be sign-extended and change the upper bits of the hash.
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const unsigned char c : body)
        hash = (hash ^ c) * 0x100000001b3;
    // Holds 16 hex digits, zero-padded by the format, and the terminator.
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016llx", static_cast<unsigned long long>(hash));
    return body + "end\t" + hex + "\n";
}

void changesRoundTrip()
{
    using Kind = RegistryChange::Kind;
    // The samples aim at what a text format loses easily: a journal with no changes, an empty
    // value name, empty data, and data that does not fit its type, such as five bytes under type
    // 11 (REG_QWORD). The bytes 0x0a, 0x09 and 0x25 are newline, tab and percent, and the literal
    // "%0A" in a key name must not come back as a newline.
    const std::vector<std::vector<RegistryChange>> journals = {
        {},
        {{Kind::CreatedKey, RegistryRoot::LocalMachine, L"SOFTWARE\\Policies\\Rule", L"", 0, {}}},
        {{Kind::AddedValue, RegistryRoot::CurrentUser, L"Software\\A", L"", 0, {}}}, // the key's default value
        {{Kind::ReplacedValue, RegistryRoot::LocalMachine, L"SYSTEM\\X", L"NameServer", REG_SZ, {'1', 0, 0, 0}},
         {Kind::ReplacedValue, RegistryRoot::LocalMachine, L"SYSTEM\\X", L"Empty", REG_BINARY, {}},
         {Kind::ReplacedValue, RegistryRoot::CurrentUser, L"Software\\B", L"Any", 11, {0, 0xff, 0x0a, 0x09, 0x25}}},
        // Separators, escapes and text beyond ASCII inside names.
        {{Kind::AddedValue, RegistryRoot::CurrentUser, L"Software\\tab\there%0A", L"line\nend\r%%", 0, {}},
         {Kind::CreatedKey, RegistryRoot::CurrentUser, L"Software\\Café \u00e9\u4e2d", L"", 0, {}}},
    };
    for (const auto &changes : journals) {
        std::string error;
        const auto decoded = decodeJournal(encodeJournal(changes), error);
        // Decoding yields an empty optional on failure, so it is tested before it is dereferenced.
        CHECK(decoded && *decoded == changes);
        CHECK(error.empty());
    }
}

void untrustworthyTextIsRefused()
{
    // Two changes, so that some cuts fall exactly between lines, where what remains looks complete
    // except for its missing end line.
    const std::string valid = encodeJournal({{RegistryChange::Kind::ReplacedValue, RegistryRoot::LocalMachine, L"SYSTEM\\X", L"NameServer", REG_SZ, {'1', 0}},
                                            {RegistryChange::Kind::CreatedKey, RegistryRoot::LocalMachine, L"SOFTWARE\\Rule", L"", 0, {}}});
    std::string error;
    // Torn at any length, and any one byte altered.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        // Cleared on each round, so that a message left by the previous one cannot satisfy the
        // check.
        error.clear();
        CHECK(!decodeJournal(valid.substr(0, length), error) && !error.empty());
    }
    // Flipping one bit is enough to test any position. For a fixed byte, each FNV-1a step maps
    // different hashes to different hashes, so two bodies of equal length that differ in one byte
    // never share a checksum.
    for (std::size_t at = 0; at < valid.size(); ++at) {
        std::string altered = valid;
        altered[at] ^= 0x01;
        CHECK(!decodeJournal(altered, error));
    }

    // Bodies with a right checksum that are still not journals.
    const std::string head = "tarnwick-registry-journal 1\n";
    struct Case
    {
        const char *name;
        std::string text;
        // Two rows fail before any change is read. The oversized one, with 300 * 1024 = 307200
        // filler bytes, gets the general "torn" message although its checksum is right. The one
        // with text after the end starts with a complete valid journal, which must not be accepted
        // while the rest is ignored.
        std::string error;
    } cases[] = {
        {"another version", sealed("tarnwick-registry-journal 2\n"), "the journal is of an unknown version"},
        {"no header", sealed("created\tHKLM\tA\n"), "the journal is of an unknown version"},
        {"unknown change", sealed(head + "renamed\tHKLM\tA\n"), "line 2 of the journal is not a change"},
        {"unknown root", sealed(head + "created\tHKCR\tA\n"), "line 2 of the journal is not a change"},
        {"no key", sealed(head + "created\tHKLM\t\n"), "line 2 of the journal is not a change"},
        {"a field too many", sealed(head + "created\tHKLM\tA\tB\n"), "line 2 of the journal is not a change"},
        {"a field too few", sealed(head + "replaced\tHKLM\tA\tB\t1\n"), "line 2 of the journal is not a change"},
        {"odd hex", sealed(head + "replaced\tHKLM\tA\tB\t1\t0a0\n"), "line 2 of the journal is not a change"},
        {"not hex", sealed(head + "replaced\tHKLM\tA\tB\t1\tzz\n"), "line 2 of the journal is not a change"},
        {"type not a number", sealed(head + "replaced\tHKLM\tA\tB\tsz\t00\n"), "line 2 of the journal is not a change"},
        {"broken escape", sealed(head + "added\tHKLM\tA%4\tB\n"), "line 2 of the journal is not a change"},
        {"not UTF-8", sealed(head + "added\tHKLM\tA\xff\tB\n"), "line 2 of the journal is not a change"},
        {"an empty line", sealed(head + "\n"), "line 2 of the journal is not a change"},
        {"too large", sealed(head + std::string(300 * 1024, 'x') + "\n"), "the journal is torn or not a journal"},
        {"text after the end", valid + "created\tHKLM\tA\n", "the journal's checksum does not match its changes"},
    };
    for (const Case &c : cases) {
        error.clear();
        // The exact message is compared, so that a row refused for another reason than the
        // intended one also fails.
        const bool refused = !decodeJournal(c.text, error) && error == c.error;
        if (!refused)
            std::fprintf(stderr, "case \"%s\": %s\n", c.name, error.c_str());
        CHECK(refused);
    }
}

// Only composes a name; the test never creates the folder itself, so it comes into being when the
// journal is first written. GetTempPathW ends its result with a backslash, and the process id
// keeps parallel runs apart.
std::wstring freshFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"tarnwick-journal-" + std::to_wstring(GetCurrentProcessId());
}

bool exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Returns "(none)" for a missing value, for one that is not REG_SZ and for one too long for the
// buffer. RegGetValueW guarantees the terminator, so the buffer can be read as a string.
std::wstring readText(const std::wstring &key, const wchar_t *name)
{
    wchar_t buffer[256];
    DWORD bytes = sizeof(buffer);
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) == ERROR_SUCCESS ? buffer : L"(none)";
}

void writeText(const std::wstring &key, const wchar_t *name, const std::wstring &text)
{
    // The size is in bytes and includes the terminator: "kept" takes (4 + 1) * 2 = 10.
    CHECK(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
}

// Gives the same bytes that writeText() stores, terminator included, for passing text through the
// journal's byte interface.
std::vector<std::uint8_t> textBytes(const std::wstring &text)
{
    const auto *begin = reinterpret_cast<const std::uint8_t *>(text.c_str());
    return {begin, begin + (text.size() + 1) * sizeof(wchar_t)};
}

/** The journal's folder: its own access list, not ProgramData's, with SYSTEM and administrators alone. */
void checkOnlySystemAndAdministrators(const std::wstring &folder)
{
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    CHECK(GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // The protected flag means that the folder does not inherit entries from its parent, so later
    // changes to the parent's access list do not reach it.
    CHECK(descriptor && GetSecurityDescriptorControl(descriptor, &control, &revision) && (control & SE_DACL_PROTECTED));
    CHECK(dacl && dacl->AceCount == 2);
    for (WORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void *entry = nullptr;
        CHECK(GetAce(dacl, i, &entry));
        const auto *allowed = static_cast<ACCESS_ALLOWED_ACE *>(entry);
        PSID sid = const_cast<DWORD *>(&allowed->SidStart);
        CHECK(allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE);
        CHECK(IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid));
    }
    // The access list points into the descriptor's memory, so this has to come after the last use
    // of its entries.
    LocalFree(descriptor);
}

void aJournalThatCannotBeTrustedChangesNothing()
{
    const std::wstring folder = freshFolder();
    const std::wstring path = folder + L"\\registry-journal.txt";
    const std::wstring ours = testRoot + L"\\ours";
    const std::wstring other = testRoot + L"\\other";
    // Both values are written directly, not through the journal, to give a known starting state.
    writeText(other, L"Keep", L"kept");
    writeText(ours, L"Keep", L"kept");

    // Only the first key is a permitted place. The second one stands for the rest of the registry
    // and must read "kept" throughout.
    JournaledRegistry registry(RegistryJournal(path), {{RegistryRoot::CurrentUser, ours}});
    CHECK(registry.setValue(RegistryRoot::CurrentUser, other, L"Keep", REG_SZ, textBytes(L"changed")) == "HKCU\\" + std::string(other.begin(), other.end()) + " is not ours to change");
    CHECK(registry.createKey(RegistryRoot::CurrentUser, other + L"\\below").find(" is not ours to change") != std::string::npos);
    // This permitted change also creates the folder and the journal file. It leaves "changed" in
    // place, so any later recovery that did apply something would show up as a different text.
    CHECK(registry.setValue(RegistryRoot::CurrentUser, ours, L"Keep", REG_SZ, textBytes(L"changed")).empty());
    CHECK(readText(ours, L"Keep") == L"changed");
    CHECK(readText(other, L"Keep") == L"kept");
    if (!runsOnWine()) // Wine (8) gives every new folder its own access list: SYSTEM and the user
        checkOnlySystemAndAdministrators(folder);

    // The torn row keeps 60 bytes: the header takes 28, so the cut falls inside the first change.
    // In the second row the first change is permitted and the second is not, which shows that the
    // whole journal is judged before anything is applied. The neighbour row, "ours-not", shares
    // the start of "ours" without lying beneath it, so a plain prefix comparison would wrongly
    // accept it.
    struct Case
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"torn", encodeJournal({{RegistryChange::Kind::ReplacedValue, RegistryRoot::CurrentUser, ours, L"Keep", REG_SZ, textBytes(L"x")}}).substr(0, 60)},
        {"names a key outside the places",
         encodeJournal({{RegistryChange::Kind::ReplacedValue, RegistryRoot::CurrentUser, ours, L"Keep", REG_SZ, textBytes(L"from the journal")},
                        {RegistryChange::Kind::ReplacedValue, RegistryRoot::CurrentUser, other, L"Keep", REG_SZ, textBytes(L"from the journal")}})},
        {"names a place's neighbour with the same start",
         encodeJournal({{RegistryChange::Kind::CreatedKey, RegistryRoot::CurrentUser, ours + L"-not", L"", 0, {}}})},
        {"names the same key under the other root",
         encodeJournal({{RegistryChange::Kind::AddedValue, RegistryRoot::LocalMachine, ours, L"Keep", 0, {}}})},
    };
    for (const Case &c : cases) {
        // The unnamed stream closes at the end of the statement, so the text is on disk before
        // recover() reads it. Binary mode keeps "\n" from becoming "\r\n", which would alter the
        // sealed text.
        std::ofstream(path.c_str(), std::ios::binary | std::ios::trunc) << c.text;
        // A new object on the same path stands for the program starting again after a crash.
        JournaledRegistry afterCrash(RegistryJournal(path), {{RegistryRoot::CurrentUser, ours}});
        const std::string error = afterCrash.recover();
        // With a start position of 0, rfind() tests only whether the message begins with this
        // text; the specific reason may follow.
        const bool refused = error.rfind("The registry journal cannot be trusted and was set aside: ", 0) == 0;
        if (!refused)
            std::fprintf(stderr, "case \"%s\": %s\n", c.name, error.c_str());
        CHECK(refused);
        CHECK(!exists(path)); // set aside, so that the next start does not stumble on it again
        CHECK(readText(ours, L"Keep") == L"changed");
        CHECK(readText(other, L"Keep") == L"kept");
    }

    // The first registry's own journal was set aside with the rest: nothing is left to undo it.
    CHECK(RegDeleteTreeW(HKEY_CURRENT_USER, testRoot.c_str()) == ERROR_SUCCESS);
    // The set-aside journals have names this test does not know, so everything in the folder is
    // deleted. DeleteFileW simply fails on the "." and ".." entries, and RemoveDirectoryW needs
    // the folder to be empty.
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    for (BOOL more = search != INVALID_HANDLE_VALUE; more; more = FindNextFileW(search, &found))
        DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    FindClose(search);
    RemoveDirectoryW(folder.c_str());
}

} // namespace

int main()
{
    changesRoundTrip();
    untrustworthyTextIsRefused();
    aJournalThatCannotBeTrustedChangesNothing();
    return CHECK_DONE();
}
