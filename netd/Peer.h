#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace netd {

/** Who is at the other end of a connection, as the kernel tells it. */
struct Peer
{
    pid_t pid = 0;
    uid_t uid = 0;
    /** The process's start time in clock ticks since boot, so polkit can tell a reused pid. */
    std::uint64_t startTime = 0;

    /** Reads SO_PEERCRED of `socket` and the start time from /proc/<pid>/stat. */
    static bool of(int socket, Peer &peer, std::string &error);
};

} // namespace netd
