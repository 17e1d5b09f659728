#include "FullDeviceSession.h"

// Only Linux has the network helper here: elsewhere full-device mode says so and changes nothing.

FullDeviceSession::FullDeviceSession(asio::io_context &io, std::string) : m_io(io) {}

FullDeviceSession::~FullDeviceSession() = default;

void FullDeviceSession::begin(const std::string &, std::uint16_t, bool, std::weak_ptr<TunnelClient>, std::function<void(std::string error)> done)
{
    done("Full-device mode is not available on this system");
}

void FullDeviceSession::recall(std::function<void(bool blocking)> done)
{
    done(false);
}

void FullDeviceSession::end(bool, std::function<void()> done)
{
    if (done)
        done();
}
