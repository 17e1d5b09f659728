/*
 * Turns the configured text, or failing that the system's resolver file, into one address, with
 * bad text giving none instead of an exception. Configured text that doesn't parse does not fall
 * back to the file.
 */
#include "OwnDnsServer.h"

#include <fstream>
#include <sstream>
#include <string>

namespace relay {
namespace {

/** The first "nameserver" address of a resolv.conf text. */
std::optional<asio::ip::address> firstNameServer(std::istream &resolvConf)
{
    std::string line;
    // A file that can't be opened ends the loop at once.
    for (int lines = 0; lines < 1000 && std::getline(resolvConf, line); ++lines) {
        std::istringstream words(line);
        std::string keyword, value;
        words >> keyword >> value;
        asio::error_code notAnAddress;
        const auto address = asio::ip::make_address(value, notAnAddress);
        // A "nameserver" line whose address is absent or malformed is passed over, and the next
        // one gets its chance.
        if (keyword == "nameserver" && !notAnAddress)
            return address;
    }
    return std::nullopt;
}

} // namespace

std::optional<asio::ip::address> ownDnsServer(const RelaySettings &settings)
{
    if (settings.resolverAddress.empty()) {
        std::ifstream resolvConf("/etc/resolv.conf");
        return firstNameServer(resolvConf);
    }
    asio::error_code notAnAddress;
    const auto address = asio::ip::make_address(settings.resolverAddress, notAnAddress);
    return notAnAddress ? std::nullopt : std::optional(address);
}

} // namespace relay
