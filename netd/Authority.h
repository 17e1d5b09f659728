#pragma once

#include "Peer.h"
#include "SystemBus.h"

#include <functional>
#include <string>

namespace netd {

/**
 * Asks polkit whether a caller may use full-device mode (action `com.tarnwick.vpn.full-device`),
 * letting polkit ask the user to authenticate. The answer comes back through the main loop, so
 * netd keeps serving others while a password dialog is open.
 */
class Authority
{
public:
    /** Empty on success, else the reason in words a user can act on. */
    using Answer = std::function<void(const std::string &refusal)>;

    static constexpr const char *action = "com.tarnwick.vpn.full-device";

    explicit Authority(SystemBus &bus)
        : m_bus(bus)
    {
    }
    void check(const Peer &peer, Answer answer);

private:
    SystemBus &m_bus;
};

} // namespace netd
