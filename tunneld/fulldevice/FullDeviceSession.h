#pragma once

#include <asio/io_context.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class DeviceCapture;
class NetHelperClient;
class TunnelClient;

/**
 * @brief Full-device mode for one tunnel: asks the network helper for the capture (routes, TUN
 * device, DNS and, if wanted, the kill switch), carries the TUN's traffic into the tunnel, and
 * ends it, lifting the kill switch only when the user's stop asks for it.
 */
class FullDeviceSession : public std::enable_shared_from_this<FullDeviceSession>
{
public:
    FullDeviceSession(asio::io_context &io, std::string helperSocket);
    ~FullDeviceSession();

    /**
     * Sets the capture up for a tunnel to `relayAddress` (an address, not a name: the helper
     * keeps exactly that one out of the capture); `done` gets an error text a user can act on,
     * or empty once the device's traffic is being carried.
     */
    void begin(const std::string &relayAddress, std::uint16_t relayPort, bool killSwitch, std::weak_ptr<TunnelClient> tunnel,
               std::function<void(std::string error)> done);
    /**
     * Asks the helper whether a kill switch of an earlier tunnel, whose service went away, still
     * holds: then this session stands for it, and `end(true)` lifts it.
     */
    void recall(std::function<void(bool blocking)> done);
    /**
     * Stops carrying the device's traffic. `lift`: the helper removes everything, kill switch
     * included, before `done` runs; otherwise a kill switch stays until a later `end(true)`.
     */
    void end(bool lift, std::function<void()> done = {});
    /** A kill switch holds while no traffic is carried. */
    bool blocking() const { return m_blocking; }

private:
    asio::io_context &m_io;
    std::shared_ptr<NetHelperClient> m_helper;
    std::shared_ptr<DeviceCapture> m_capture;
    bool m_killSwitch = false;
    bool m_ended = false;
    bool m_carrying = false;
    bool m_blocking = false;
};
