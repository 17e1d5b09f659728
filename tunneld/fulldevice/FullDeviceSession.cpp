/*
 * Takes one tunnel's capture from set-up to tear-down by joining the network helper, the redirect
 * listeners and the packet capture. begin() opens the listeners, asks the helper for a device and
 * starts the capture when the answer comes; end() may arrive at any point in between. end() then
 * decides from m_killSwitch and m_carrying whether the helper's rules stay or are removed. The
 * session must be owned by a shared_ptr, because pending answers keep it alive through
 * shared_from_this().
 */
#include "FullDeviceSession.h"

#include "DeviceCapture.h"
#include "NetHelperClient.h"
#include "RedirectedConnections.h"

#include <asio/ip/address.hpp>

#include <unistd.h>

FullDeviceSession::FullDeviceSession(asio::io_context &io, std::string helperSocket)
    : m_io(io), m_helper(std::make_shared<NetHelperClient>(io.get_executor(), std::move(helperSocket)))
{
}

FullDeviceSession::~FullDeviceSession() = default;

void FullDeviceSession::begin(const std::string &relayAddress, std::uint16_t relayPort, bool killSwitch, std::weak_ptr<TunnelClient> tunnel,
                              std::function<void(std::string error)> done)
{
    asio::error_code notAnAddress;
    asio::ip::make_address(relayAddress, notAnAddress);
    if (notAnAddress) {
        done("Full-device mode needs the server's address, and this server is known only by its name");
        return;
    }
    m_killSwitch = killSwitch;
    // The listeners come first: the helper redirects new TCP connections to their ports.
    auto redirected = std::make_shared<RedirectedConnections>(m_io);
    const RedirectedConnections::Ports ports = redirected->open();
    m_helper->up(relayAddress, relayPort, killSwitch, ports.v4, ports.v6,
                 [this, self = shared_from_this(), tunnel = std::move(tunnel), redirected, done = std::move(done)](CaptureDevice device) {
        // The descriptor belongs to this callback until a capture takes it, so it has to be closed
        // here.
        if (m_ended) { // stopped while the helper was setting up
            if (device.descriptor >= 0)
                ::close(device.descriptor);
            return;
        }
        if (!device.error.empty()) {
            done(device.error);
            return;
        }
        m_capture = std::make_shared<DeviceCapture>(m_io, device.descriptor, tunnel, redirected);
        const std::string error = m_capture->start();
        // Stays false when the start fails, so that a later end(false) still has the helper undo
        // its set-up.
        m_carrying = error.empty();
        done(error);
    });
}

void FullDeviceSession::recall(std::function<void(bool blocking)> done)
{
    m_helper->isBlocking([this, self = shared_from_this(), done = std::move(done)](bool blocking) {
        m_killSwitch = blocking;
        m_blocking = blocking;
        done(blocking);
    });
}

void FullDeviceSession::end(bool lift, std::function<void()> done)
{
    m_ended = true;
    // Moving the pointer out empties the member, so a second end() does not stop the same capture
    // again.
    if (const auto capture = std::move(m_capture))
        capture->stop();
    // A tunnel that fails keeps its kill switch once traffic was carried; one that never came
    // up had nothing running to protect, and is undone like a stop.
    if (!lift && m_killSwitch && std::exchange(m_carrying, false)) {
        m_blocking = true;
        m_helper->abandon();
        if (done)
            done();
        return;
    }
    m_carrying = false;
    m_blocking = false;
    m_helper->down([done = std::move(done)](const std::string &) {
        if (done)
            done();
    });
}
