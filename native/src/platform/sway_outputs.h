#pragma once
// sway's outputs, read over its IPC socket with GET_OUTPUTS.

#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_peer.h"
#include "platform/xwayland_outputs.h"

namespace vt::platform {

// The active outputs of a GET_OUTPUTS reply; none from a reply that cannot be read.
std::vector<SessionOutput> sway_outputs_from_reply(std::string_view reply);

// The paths, in `proc_net_unix` (the text of /proc/net/unix), of the sockets named as sway names its IPC
// socket after its user and process (sway-ipc.<uid>.<pid>.sock), for the sway that is `compositor`.
std::vector<std::string> sway_sockets_in(std::string_view proc_net_unix, const SocketPeer& compositor);

// The outputs of the sway that is `compositor`, asked over $SWAYSOCK where that socket is this sway's,
// else over the socket found by its name (a launcher or service may start the program without
// SWAYSOCK). An empty list where no such socket is that process's; none where sway gave no reply
// within 0.5 s.
SessionReading read_sway_outputs(const SocketPeer& compositor);

}  // namespace vt::platform
