/*
 * Identifies the process behind a Unix socket in two steps: pid and uid from the socket, then the
 * start time looked up in /proc by that pid. `peer` is complete only when the result is true,
 * since a failed second step leaves pid and uid already written.
 */
#include "Peer.h"

#include <sys/socket.h>

#include <fstream>
#include <sstream>

namespace netd {

namespace {

/** Field 22 of /proc/<pid>/stat; the fields are counted after the command name's last ')'. */
bool startTimeOf(pid_t pid, std::uint64_t &startTime)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(file, stat))
        return false;
    // The command name may itself contain spaces and ')', so only the last ')' marks its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    // The first word after the name is field 3; skipping the 19 words 3 to 21 leaves field 22
    // next.
    for (int number = 3; number < 22; ++number) {
        if (!(fields >> field))
            return false;
    }
    return static_cast<bool>(fields >> startTime);
}

} // namespace

bool Peer::of(int socket, Peer &peer, std::string &error)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.pid <= 0) {
        error = "cannot tell who is calling";
        return false;
    }
    peer.pid = credentials.pid;
    peer.uid = credentials.uid;
    if (!startTimeOf(peer.pid, peer.startTime)) {
        error = "cannot read the calling process's start time";
        return false;
    }
    return true;
}

} // namespace netd
