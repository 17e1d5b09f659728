/*
 * Makes a TUN interface through /dev/net/tun and keeps its descriptor, name and index; each open()
 * first closes the previous descriptor, and close() may be called repeatedly.
 */
#include "TunDevice.h"

#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace netd {

TunDevice::~TunDevice()
{
    close();
}

bool TunDevice::open(uid_t owner, std::string &error)
{
    close();
    m_fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        error = std::string("cannot open /dev/net/tun: ") + std::strerror(errno) + " (is the tun module loaded?)";
        return false;
    }
    ifreq request{};
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    std::strncpy(request.ifr_name, "tarnwick%d", IFNAMSIZ - 1);
    if (ioctl(m_fd, TUNSETIFF, &request) != 0 || ioctl(m_fd, TUNSETOWNER, static_cast<unsigned long>(owner)) != 0) {
        error = std::string("cannot make a TUN device: ") + std::strerror(errno);
        close();
        return false;
    }
    // TUNSETIFF writes the chosen name over the %d pattern, for example tarnwick0, and the index
    // is looked up by that name.
    m_name = request.ifr_name;
    m_index = if_nametoindex(m_name.c_str());
    return true;
}

void TunDevice::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace netd
