#pragma once

#include "KillSwitch.h"
#include "Request.h"
#include "ResolvedLink.h"
#include "TcpRedirect.h"
#include "TunDevice.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace netd {

/**
 * The one full-device session of the machine and what it holds: the capture (TUN device, routes,
 * rules, TCP redirect, DNS) tied to the caller's connection, and the kill switch, which outlives
 * the connection until the same user says `down` or `up` again. Answers are the protocol's answer
 * lines.
 */
class FullDevice
{
public:
    explicit FullDevice(SystemBus &bus);
    FullDevice(const FullDevice &) = delete;
    FullDevice &operator=(const FullDevice &) = delete;
    ~FullDevice();

    /** Sets the capture up for `connection`; on `ok`, descriptor() is the TUN's to hand over. */
    std::string up(uid_t uid, std::uint64_t connection, const Up &request);
    std::string down(uid_t uid);
    std::string status() const;
    /** The caller's connection ended: the capture goes, an engaged kill switch stays. */
    void connectionClosed(std::uint64_t connection);
    bool holdsAnything() const;

    int descriptor() const { return m_tun.descriptor(); }
    /** Once the caller holds the descriptor, the device lives exactly as long as its copy. */
    void handedOver() { m_tun.close(); }

private:
    std::optional<std::string> refusalFor(uid_t uid) const;
    void endCapture();

    std::optional<uid_t> m_holder;
    std::uint64_t m_connection = 0; // the capturing connection; 0 when none
    TunDevice m_tun;
    KillSwitch m_killSwitch;
    TcpRedirect m_redirect;
    ResolvedLink m_dns;
};

} // namespace netd
