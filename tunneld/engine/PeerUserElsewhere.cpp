// Systems without a lookup of a TCP peer's owner: every peer is admitted (docs/security.md).
#include "PeerUser.h"

bool isSameUserPeer(const asio::ip::tcp::socket &)
{
    return true;
}
