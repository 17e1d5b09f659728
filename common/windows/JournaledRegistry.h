#pragma once

// Registry changes that can be undone even after a crash: each is written to the journal before
// it is made, and `recover` at the next start undoes what a run left behind. Only keys in the
// places it is given are touched, so that a journal cannot be used to change anything else.
// No Qt here.

#include "RegistryJournal.h"

/** @brief A key, and everything below it, that changes may touch. */
struct RegistryPlace
{
    RegistryRoot root;
    std::wstring key;
};

/** @brief Writes to the registry through the journal. */
class JournaledRegistry
{
public:
    JournaledRegistry(RegistryJournal journal, std::vector<RegistryPlace> places);

    /**
     * Undoes the changes that an earlier run's journal lists, newest first; an error text, or
     * empty. A journal that cannot be trusted (torn, altered, naming a key outside the places) is
     * set aside, and nothing is changed.
     */
    std::string recover();

    /** Creates the key, and the keys above it that are missing; an error text, or empty. */
    std::string createKey(RegistryRoot root, const std::wstring &key);
    /** Writes the value (raw bytes of a REG_* `type`) into an existing key; an error text, or empty. */
    std::string setValue(RegistryRoot root, const std::wstring &key, const std::wstring &name, std::uint32_t type,
                         const std::vector<std::uint8_t> &data);
    /** Undoes every change, newest first, and removes the journal; on failure the journal stays for the next start. */
    std::string undo();

private:
    bool inPlaces(RegistryRoot root, const std::wstring &key) const;
    bool abovePlaces(RegistryRoot root, const std::wstring &key) const;
    std::string record(const RegistryChange &change);

    RegistryJournal m_journal;
    std::vector<RegistryPlace> m_places;
    std::vector<RegistryChange> m_changes;
};
