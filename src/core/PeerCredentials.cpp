/*
 * On Linux, asks the kernel which user holds the other end of a local socket and accepts the
 * current user or root.
 */
#include "PeerCredentials.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

std::optional<uint> peerUserId(qintptr socketDescriptor)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    // A failed lookup returns nothing, and isTrustedPeer() then refuses the peer.
    if (getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        return uint(credentials.uid);
#else
    Q_UNUSED(socketDescriptor)
#endif
    return std::nullopt;
}

bool isTrustedPeer(qintptr socketDescriptor)
{
#ifdef Q_OS_LINUX
    const auto uid = peerUserId(socketDescriptor);
    return uid && (*uid == uint(getuid()) || *uid == 0);
#else
    // Elsewhere the pipe's own access list admits only the current user.
    Q_UNUSED(socketDescriptor)
    return true;
#endif
}
