// Systems without a lookup of a loopback peer's owner: every peer is admitted (docs/security.md).
#include "PeerUser.h"

bool isSameUserPeer(const asio::ip::tcp::socket &)
{
    return true;
}

bool isSameUserSender(const asio::ip::udp::endpoint &, const asio::ip::udp::endpoint &)
{
    return true;
}
