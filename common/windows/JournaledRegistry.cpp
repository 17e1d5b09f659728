/*
 * Changes registry keys and values so that each change can be taken back, in this run or the next.
 * A change goes through `record`, which saves the whole list to the journal, and only then reaches
 * the registry; `undo` walks the same list backwards and removes the journal once nothing failed.
 * `recover` fills that list from an earlier run's journal, replacing what is in memory, so it
 * belongs before the first change of a run. The place checks guard both new changes and those read
 * from disk.
 */
#include "JournaledRegistry.h"
#include "WindowsText.h"

#include <windows.h>

#include <algorithm>

namespace {

HKEY rootKey(RegistryRoot root)
{
    return root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Ordinal comparison without case, so the result does not depend on the user's language.
bool sameText(const std::wstring &a, const std::wstring &b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

/** Whether `key` is `outer` or lies below it; the registry ignores case. */
bool within(const std::wstring &key, const std::wstring &outer)
{
    // The character after the prefix must be a backslash, or a mere namesake would pass: with
    // `Software\A` as `outer`, `software\a\B` is within, but `Software\AB` is not.
    return key.size() >= outer.size() && sameText(key.substr(0, outer.size()), outer) && (key.size() == outer.size() || key[outer.size()] == L'\\');
}

bool keyExists(RegistryRoot root, const std::wstring &key)
{
    HKEY handle = nullptr;
    // The 64-bit view is named wherever a key is opened here, so that a 32-bit process would reach
    // the same keys as a 64-bit one.
    if (RegOpenKeyExW(rootKey(root), key.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

/** The value's type and bytes; none when it does not exist. */
std::optional<std::pair<DWORD, std::vector<std::uint8_t>>> readValue(RegistryRoot root, const std::wstring &key, const std::wstring &name,
                                                                    LONG &status)
{
    HKEY handle = nullptr;
    status = RegOpenKeyExW(rootKey(root), key.c_str(), 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &handle);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    // Asks for the size first, then reads into a buffer of that size. `status` tells the caller
    // why there is no value: "file not found" stands for a missing key or a missing value.
    status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<std::uint8_t> data(size);
    if (status == ERROR_SUCCESS)
        status = RegQueryValueExW(handle, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    data.resize(size);
    return std::pair(type, std::move(data));
}

LONG writeValue(RegistryRoot root, const std::wstring &key, const std::wstring &name, DWORD type, const std::vector<std::uint8_t> &data)
{
    HKEY handle = nullptr;
    LONG status = RegOpenKeyExW(rootKey(root), key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &handle);
    if (status != ERROR_SUCCESS)
        return status;
    status = RegSetValueExW(handle, name.c_str(), 0, type, data.data(), DWORD(data.size()));
    RegCloseKey(handle);
    return status;
}

LONG deleteValue(RegistryRoot root, const std::wstring &key, const std::wstring &name)
{
    HKEY handle = nullptr;
    LONG status = RegOpenKeyExW(rootKey(root), key.c_str(), 0, KEY_SET_VALUE | KEY_WOW64_64KEY, &handle);
    if (status == ERROR_SUCCESS) {
        status = RegDeleteValueW(handle, name.c_str());
        RegCloseKey(handle);
    }
    // A value or key that is already gone is what the caller wanted, so undoing can be repeated
    // after a partial run.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

std::string where(RegistryRoot root, const std::wstring &key)
{
    return (root == RegistryRoot::LocalMachine ? "HKLM\\" : "HKCU\\") + utf8Of(key);
}

} // namespace

JournaledRegistry::JournaledRegistry(RegistryJournal journal, std::vector<RegistryPlace> places)
    : m_journal(std::move(journal)), m_places(std::move(places))
{
}

bool JournaledRegistry::inPlaces(RegistryRoot root, const std::wstring &key) const
{
    return std::any_of(m_places.begin(), m_places.end(), [&](const RegistryPlace &place) { return place.root == root && within(key, place.key); });
}

// True only for a strict ancestor of a place: for the place `Software\A\B`, the key `Software\A`
// is above it, while `Software\A\B` itself and `Software\C` are not.
bool JournaledRegistry::abovePlaces(RegistryRoot root, const std::wstring &key) const
{
    return std::any_of(m_places.begin(), m_places.end(),
                       [&](const RegistryPlace &place) { return place.root == root && !within(key, place.key) && within(place.key, key); });
}

std::string JournaledRegistry::recover()
{
    std::string error;
    // Without a journal file the list comes back empty, and the `undo` below has nothing to take
    // back.
    std::optional<std::vector<RegistryChange>> changes = m_journal.read(error);
    if (changes) {
        for (const RegistryChange &change : *changes) {
            // Every entry is checked before the first is undone, so one foreign key stops the
            // whole journal. Ancestors of a place are accepted only as created keys, since
            // `createKey` may have had to make them; a value there is refused.
            const bool created = change.kind == RegistryChange::Kind::CreatedKey;
            if (!inPlaces(change.root, change.key) && !(created && abovePlaces(change.root, change.key))) {
                error = utf8Of(m_journal.path()) + ": names " + where(change.root, change.key) + ", which is not ours to change";
                changes.reset();
                break;
            }
        }
    }
    if (!changes) {
        m_journal.setAside();
        return "The registry journal cannot be trusted and was set aside: " + error;
    }
    m_changes = std::move(*changes);
    return undo();
}

std::string JournaledRegistry::record(const RegistryChange &change)
{
    // The journal is rewritten with the full list each time. If that fails, the entry is dropped
    // again and the caller must not make the change, so the list holds only what the disk also
    // holds.
    m_changes.push_back(change);
    if (std::string error = m_journal.write(m_changes); !error.empty()) {
        m_changes.pop_back();
        return error;
    }
    return {};
}

std::string JournaledRegistry::createKey(RegistryRoot root, const std::wstring &key)
{
    if (!inPlaces(root, key))
        return where(root, key) + " is not ours to change";
    // Each missing level is its own change, so that undoing removes the levels we made and no other.
    for (std::size_t end = key.find(L'\\'); ; end = key.find(L'\\', end + 1)) {
        // For `A\B\C` the levels are `A`, `A\B` and `A\B\C`; at the last one `end` is `npos`,
        // which makes `substr` take the whole key.
        const std::wstring level = key.substr(0, end);
        if (!keyExists(root, level)) {
            // Recorded before it is created: a crash in between leaves an entry for a key that
            // does not exist, which `undo` accepts. The other order could leave a key that nobody
            // removes.
            if (std::string error = record({RegistryChange::Kind::CreatedKey, root, level, {}, 0, {}}); !error.empty())
                return error;
            HKEY handle = nullptr;
            const LONG status = RegCreateKeyExW(rootKey(root), level.c_str(), 0, nullptr, 0, KEY_READ | KEY_WOW64_64KEY, nullptr, &handle, nullptr);
            if (status != ERROR_SUCCESS)
                return "Creating " + where(root, level) + " failed: " + windowsErrorText(DWORD(status));
            RegCloseKey(handle);
        }
        if (end == std::wstring::npos)
            return {};
    }
}

std::string JournaledRegistry::setValue(RegistryRoot root, const std::wstring &key, const std::wstring &name, std::uint32_t type,
                                        const std::vector<std::uint8_t> &data)
{
    if (!inPlaces(root, key))
        return where(root, key) + " is not ours to change";
    // Only the first change of a value is recorded. On a second write the value found would be our
    // own, and undoing would restore that instead of the original. Below a key we created no
    // record is needed either, since undoing deletes that key with its contents.
    const bool known = std::any_of(m_changes.begin(), m_changes.end(), [&](const RegistryChange &change) {
        return change.root == root && (change.kind == RegistryChange::Kind::CreatedKey ? within(key, change.key) : sameText(change.key, key) && sameText(change.value, name));
    });
    if (!known) {
        // What undoing needs is on the disk before the value changes.
        LONG status = ERROR_SUCCESS;
        const auto old = readValue(root, key, name, status);
        // "Not found" means there is no old value to keep, and the change becomes an added value.
        // With any other failure the old value is unknown and could not be restored, so nothing is
        // written.
        if (!old && status != ERROR_FILE_NOT_FOUND)
            return "Reading " + where(root, key) + "\\" + utf8Of(name) + " failed: " + windowsErrorText(DWORD(status));
        const RegistryChange change = old ? RegistryChange{RegistryChange::Kind::ReplacedValue, root, key, name, old->first, old->second}
                                          : RegistryChange{RegistryChange::Kind::AddedValue, root, key, name, 0, {}};
        if (std::string error = record(change); !error.empty())
            return error;
    }
    const LONG status = writeValue(root, key, name, type, data);
    return status == ERROR_SUCCESS ? std::string() : "Writing " + where(root, key) + "\\" + utf8Of(name) + " failed: " + windowsErrorText(DWORD(status));
}

std::string JournaledRegistry::undo()
{
    std::string errors;
    // Newest first, so that a created `A\B` is gone before `A`: Windows refuses to delete a key
    // that still has subkeys. A failure is noted and the loop goes on, to take back as much as
    // possible.
    for (auto change = m_changes.rbegin(); change != m_changes.rend(); ++change) {
        LONG status = ERROR_SUCCESS;
        switch (change->kind) {
        case RegistryChange::Kind::ReplacedValue:
            status = writeValue(change->root, change->key, change->value, change->type, change->data);
            break;
        case RegistryChange::Kind::AddedValue:
            status = deleteValue(change->root, change->key, change->value);
            break;
        case RegistryChange::Kind::CreatedKey:
            // Inside our places the key goes with everything in it. For a level above them the
            // result is not kept, so a key that Windows refuses to delete is left in place without
            // an error.
            if (inPlaces(change->root, change->key)) {
                status = RegDeleteTreeW(rootKey(change->root), change->key.c_str());
                if (status == ERROR_SUCCESS)
                    status = RegDeleteKeyExW(rootKey(change->root), change->key.c_str(), KEY_WOW64_64KEY, 0);
            } else {
                // A level above our places that we made: removed only while nothing else is in it.
                RegDeleteKeyExW(rootKey(change->root), change->key.c_str(), KEY_WOW64_64KEY, 0);
            }
            break;
        }
        // "Not found" counts as undone: the change was recorded but never made, or an earlier
        // attempt already took it back.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            errors += (errors.empty() ? "" : "; ") + ("Undoing the change of " + where(change->root, change->key) + " failed: " + windowsErrorText(DWORD(status)));
    }
    // The list and the journal both stay as they are, including entries that were undone, so a
    // later attempt runs through all of them again.
    if (!errors.empty())
        return errors;
    m_changes.clear();
    return m_journal.remove();
}
