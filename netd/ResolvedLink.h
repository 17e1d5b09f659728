#pragma once

#include "SystemBus.h"

#include <string>

namespace netd {

/**
 * Makes the TUN device the resolver for every name through systemd-resolved, when resolved owns
 * its name on the system bus; nothing in /etc is edited. Without resolved, nothing is done: port
 * 53 traffic is captured by the routing rules whatever server the system uses.
 */
class ResolvedLink
{
public:
    explicit ResolvedLink(SystemBus &bus)
        : m_bus(bus)
    {
    }
    bool take(unsigned linkIndex, std::string &error);
    /** Gives the link back to resolved's own settings (RevertLink), if it was taken. */
    void revert();

private:
    bool call(const char *method, GVariant *parameters, std::string &error);

    SystemBus &m_bus;
    unsigned m_index = 0;
};

} // namespace netd
