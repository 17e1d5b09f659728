#include "TcpRedirect.h"

namespace netd {

bool TcpRedirect::engage(const std::string &device, const Up &request, std::string &error)
{
    if (request.tcpPort4 == 0 && request.tcpPort6 == 0) {
        release();
        return true;
    }
    const std::string &table = m_table.name();
    // Locally made connections only (output, before their route is taken again), and only those
    // the routes sent to the device: the relay's link and loopback never match. The device name
    // comes from the kernel, the ports from parsed numbers.
    std::string contents = "add chain " + table + " output { type nat hook output priority -100; }\n";
    const auto redirect = [&](const char *family, std::uint16_t port) {
        if (port != 0)
            contents += "add rule " + table + " output oifname \"" + device + "\" meta nfproto " + family + " meta l4proto tcp counter redirect to :"
                + std::to_string(port) + "\n";
    };
    redirect("ipv4", request.tcpPort4);
    redirect("ipv6", request.tcpPort6);
    return m_table.make(contents, error);
}

} // namespace netd
