#pragma once
// The process at the other end of a local (Unix) socket.

#include <cstdint>
#include <optional>

namespace vt::platform {

struct SocketPeer {
    std::int64_t pid = 0;
    std::uint32_t uid = 0;
};

// The kernel's record of who listened on the socket `fd` is connected to (SO_PEERCRED); none for a
// socket of another kind or a process outside this one's pid namespace.
std::optional<SocketPeer> socket_peer(int fd);

}  // namespace vt::platform
