/*
 * Reads the kernel's record of a local socket's peer and compares its user id with ours. Where
 * SO_PEERCRED is not defined no credentials are read, so isPeerAllowed refuses every peer.
 */
#include "PeerCredentials.h"

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace usws {

std::optional<PeerCredentials> readPeerCredentials(qintptr socketDescriptor)
{
#if defined(SO_PEERCRED)
    if (socketDescriptor < 0)
        return std::nullopt;
    struct ucred cred = {};
    socklen_t size = sizeof(cred);
    // A failed call or a record of the wrong size gives empty credentials rather than a partial
    // one.
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof(cred))
        return std::nullopt;
    PeerCredentials peer;
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    peer.gid = cred.gid;
    return peer;
#else
    Q_UNUSED(socketDescriptor)
    return std::nullopt;
#endif
}

bool isPeerAllowed(const std::optional<PeerCredentials> &peer, quint32 ownUid)
{
    return peer.has_value() && peer->uid == ownUid;
}

quint32 currentUid()
{
    return quint32(::getuid());
}

} // namespace usws
