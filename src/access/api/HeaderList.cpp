/*
 * Keeps headers in a plain list; entries get in only through set(), so no two names differ merely
 * in letter case.
 */
#include "HeaderList.h"

HeaderList::HeaderList(std::initializer_list<std::pair<QString, QString>> entries)
{
    for (const auto &[name, value] : entries)
        set(name, value);
}

void HeaderList::set(const QString &name, const QString &value)
{
    for (auto &entry : m_entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The entry keeps its place but takes the new spelling as well as the new value.
            entry = {name, value};
            return;
        }
    }
    m_entries.append({name, value});
}

void HeaderList::merge(const EndpointHeaders &headers)
{
    for (const auto &[name, value] : headers) {
        // An entry without a value does not remove a header set earlier.
        if (value)
            set(name, *value);
    }
}

std::optional<QString> HeaderList::value(const QString &name) const
{
    for (const auto &[entryName, entryValue] : m_entries) {
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            return entryValue;
    }
    return std::nullopt;
}
