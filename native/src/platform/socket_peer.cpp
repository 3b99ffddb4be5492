/*
 * Asks the kernel for the connected peer's process and user with SO_PEERCRED.
 */
#include "platform/socket_peer.h"

#include <sys/socket.h>

namespace vt::platform {

std::optional<SocketPeer> socket_peer(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // A short reply or a pid of zero or less gives no peer.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer || peer.pid <= 0)
        return std::nullopt;
    return SocketPeer{peer.pid, peer.uid};
}

}  // namespace vt::platform
