#pragma once

#include <QtGlobal>

#include <optional>

namespace usws {

// Who is at the other end of a local socket, as the kernel reports it.
struct PeerCredentials
{
    qint64 pid = -1;
    quint32 uid = 0;
    quint32 gid = 0;
};

// The kernel's record of the connecting process (SO_PEERCRED); empty when the
// descriptor is not a Unix socket or the call fails.
std::optional<PeerCredentials> readPeerCredentials(qintptr socketDescriptor);

// A connection is accepted only from a process of the user running us. Unknown
// credentials are refused: an endpoint that can overwrite patient data and
// allow printing must not trust a sender it cannot identify.
bool isPeerAllowed(const std::optional<PeerCredentials> &peer, quint32 ownUid);

quint32 currentUid();

} // namespace usws
