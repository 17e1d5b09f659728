#pragma once

// The journal of what full-device mode changed in the registry, which keeps its changes across a
// reboot: written to disk before each change, so that the next start can undo the changes of a
// run that crashed or lost power. The text form is plain data (encodeJournal, decodeJournal);
// RegistryJournal keeps it in one file. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RegistryRoot { LocalMachine, CurrentUser };

/** @brief One change, with what undoing it needs. */
struct RegistryChange
{
    enum class Kind {
        CreatedKey,    ///< the key did not exist: undone by deleting it with all below it
        AddedValue,    ///< the value did not exist: undone by deleting it
        ReplacedValue, ///< undone by writing back `type` and `data`
    };
    Kind kind;
    RegistryRoot root;
    std::wstring key;
    std::wstring value; ///< the value's name; empty for a key
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;

    bool operator==(const RegistryChange &) const = default;
};

/** The journal's text: a header, one line per change, and a last line with the others' checksum. */
std::string encodeJournal(const std::vector<RegistryChange> &changes);
/** The changes; none, with a text in `error`, for a text that is torn, altered or not a journal. */
std::optional<std::vector<RegistryChange>> decodeJournal(const std::string &text, std::string &error);

/** @brief The journal's file, replaced whole on each write so that a crash leaves the old or the new. */
class RegistryJournal
{
public:
    /** `path`'s folder is made and kept writable only by SYSTEM and administrators. */
    explicit RegistryJournal(std::wstring path) : m_path(std::move(path)) {}

    /** %ProgramData%\Tarnwick VPN\registry-journal.txt; empty, with a text, when Windows does not say. */
    static std::wstring defaultPath(std::string &error);

    const std::wstring &path() const { return m_path; }
    /** The changes, none when there is no journal; a text in `error` when it cannot be read or trusted. */
    std::optional<std::vector<RegistryChange>> read(std::string &error) const;
    std::string write(const std::vector<RegistryChange> &changes) const;
    std::string remove() const;
    /** Renames a journal that cannot be trusted, keeping it for a person to look at. */
    void setAside() const;

private:
    std::wstring m_path;
};
