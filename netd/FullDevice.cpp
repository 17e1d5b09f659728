/*
 * Runs one capture session for the whole machine and undoes it in a fixed order. A successful up
 * records the user and the connection; down, the end of that connection, a failed up and
 * destruction all go through endCapture, while the kill switch is released separately so that it
 * can outlast the capture. The session is thus idle, capturing or only blocking, and in the last
 * two m_holder keeps out the up and down of other users.
 */
#include "FullDevice.h"

#include "CaptureRoutes.h"

namespace netd {

FullDevice::FullDevice(SystemBus &bus)
    : m_dns(bus)
{
    // Whatever a netd that died left (its kill switch went with its process).
    CaptureRoutes::clear();
}

FullDevice::~FullDevice()
{
    endCapture();
    m_killSwitch.release();
}

std::optional<std::string> FullDevice::refusalFor(uid_t uid) const
{
    if (m_holder && *m_holder != uid)
        return "error full-device mode is in use by another user (uid " + std::to_string(*m_holder) + ")";
    return std::nullopt;
}

std::string FullDevice::up(uid_t uid, std::uint64_t connection, const Up &request)
{
    if (auto refusal = refusalFor(uid))
        return *refusal;
    if (m_connection != 0)
        return "error full-device mode is already on through " + m_tun.name() + "; send down first";
    // Read before the chain below: once engage has succeeded, engaged() no longer tells whether
    // blocking predates this request.
    const bool wasBlocking = m_killSwitch.engaged();
    std::string error;
    // The chain stops at the first step that fails. The device is opened first because the later
    // steps need its name or index.
    const bool done = m_tun.open(uid, error) && CaptureRoutes::apply(m_tun.name(), request, error)
        && m_redirect.engage(m_tun.name(), request, error) && (request.block ? m_killSwitch.engage(m_tun.name(), request, error) : true) && m_dns.take(m_tun.index(), error);
    if (!done) {
        endCapture();
        // A kill switch that was on before this request stays on: failing must not open traffic.
        if (!wasBlocking)
            m_killSwitch.release();
        m_holder = m_killSwitch.engaged() ? m_holder : std::nullopt;
        return "error " + error;
    }
    // Released only once the new capture stands, so going from blocking to an up without block
    // leaves no gap with open traffic.
    if (!request.block)
        m_killSwitch.release();
    m_holder = uid;
    m_connection = connection;
    return "ok " + m_tun.name();
}

std::string FullDevice::down(uid_t uid)
{
    if (auto refusal = refusalFor(uid))
        return *refusal;
    endCapture();
    m_killSwitch.release();
    m_holder.reset();
    return "ok";
}

std::string FullDevice::status() const
{
    if (m_connection != 0)
        return "ok capturing " + m_tun.name();
    return m_killSwitch.engaged() ? "ok blocking" : "ok idle";
}

void FullDevice::connectionClosed(std::uint64_t connection)
{
    // Connections that capture nothing end here without effect. Server counts its ids from 1, so
    // the 0 for "none" matches no connection.
    if (connection != m_connection)
        return;
    endCapture();
    if (!m_killSwitch.engaged())
        m_holder.reset();
}

bool FullDevice::holdsAnything() const
{
    return m_connection != 0 || m_killSwitch.engaged();
}

void FullDevice::endCapture()
{
    // DNS is reverted while the link still exists; the device goes last, after what refers to it.
    m_dns.revert();
    m_redirect.release();
    CaptureRoutes::clear();
    m_tun.close();
    m_connection = 0;
}

} // namespace netd
