/*
 * Gives the process one registry whose owned objects are let go from the last back, or handed to
 * the caller.
 */
#include "Registry.h"

#include <utility>

Registry &Registry::instance()
{
    static Registry registry;
    return registry;
}

void Registry::clear()
{
    m_objects.clear();
    while (!m_owned.empty())
        m_owned.pop_back();
}

std::vector<std::shared_ptr<void>> Registry::release()
{
    m_objects.clear();
    return std::exchange(m_owned, {});
}
