#include "PeerCredentials.h"

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include "windows/ChannelPipe.h"
#endif

std::optional<uint> peerUserId(qintptr socketDescriptor)
{
#ifdef Q_OS_LINUX
    ucred credentials{};
    socklen_t length = sizeof(credentials);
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
#elif defined(Q_OS_WIN)
    // The local socket is a named pipe; its descriptor is the pipe's handle.
    return channelpipe::peerIsCurrentUser(reinterpret_cast<HANDLE>(socketDescriptor));
#else
    // No peer check is built for other systems (docs/ipc.md).
    Q_UNUSED(socketDescriptor)
    return true;
#endif
}
