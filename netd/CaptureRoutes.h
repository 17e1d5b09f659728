#pragma once

#include "Request.h"

#include <string>

namespace netd {

/**
 * The addresses, routes and policy rules that send every application's traffic into the TUN
 * device, except the tunnel's own link to the relay and what the main table reaches without its
 * default route (the LAN, loopback). Every rule carries the capture's protocol tag, so one flush
 * by tag removes them all, also those a netd that died left behind.
 */
class CaptureRoutes
{
public:
    /** First of the rules' priorities, ahead of the main table's 32766. */
    static constexpr int firstPriority = 5300;

    /** Gives `device` its addresses and MTU, brings it up, and adds the routes and rules. */
    static bool apply(const std::string &device, const Up &request, std::string &error);
    /** Removes every tagged rule (IPv4 and IPv6) and every route of the capture's table. */
    static void clear();
};

} // namespace netd
