#pragma once

#include <sys/types.h>

#include <string>

namespace netd {

/**
 * A TUN device (layer 3, no packet information) that `owner` may attach to without capabilities.
 * Not persistent: the device goes when the last descriptor to it closes, and with it its
 * addresses and routes. netd hands the descriptor to its caller and closes its own.
 */
class TunDevice
{
public:
    TunDevice() = default;
    TunDevice(const TunDevice &) = delete;
    TunDevice &operator=(const TunDevice &) = delete;
    ~TunDevice();

    /** Makes a device named like `tarnwick0` (the first free number). */
    bool open(uid_t owner, std::string &error);
    /** Closes netd's descriptor: the device stays only while the caller holds its copy. */
    void close();

    int descriptor() const { return m_fd; }
    const std::string &name() const { return m_name; }
    unsigned index() const { return m_index; }

private:
    int m_fd = -1;
    std::string m_name;
    unsigned m_index = 0;
};

} // namespace netd
