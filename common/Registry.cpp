/*
 * Holds the single registry and empties it, newest object first.
 */
#include "Registry.h"

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::clear()
{
    // Goes first, so a destructor below that calls get() meets the exception, not a dangling
    // pointer.
    m_objects.clear();
    while (!m_owned.empty())
        m_owned.pop_back();
}
