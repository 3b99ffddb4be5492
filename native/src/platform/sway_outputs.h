#pragma once
// sway's outputs, read over its IPC socket with GET_OUTPUTS.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_peer.h"
#include "platform/xwayland_outputs.h"

namespace vt::platform {

// The active outputs of a GET_OUTPUTS reply; none from a reply that cannot be read.
std::vector<SessionOutput> sway_outputs_from_reply(std::string_view reply);

// The folder sway keeps its IPC socket in (sway-ipc.<uid>.<pid>.sock): the XDG_RUNTIME_DIR of its
// `environment` (the text of /proc/<pid>/environ), which sway 1.7 will not start without; where that
// cannot be read, the runtime folder the system gives user `uid`.
std::string sway_runtime_folder(std::string_view environment, std::uint32_t uid);

// The outputs of the sway that is `compositor`, asked over `swaysock` (the session's $SWAYSOCK, may be
// empty) when this sway listens there, else over the socket sway names after its user and process in
// `runtime_folder` when that folder and socket are its user's and nobody else can change them. A socket
// another process or user listens on is never written to, and no connect waits: each reading ends
// within 0.5 s. An empty list where no such socket is found; none where sway gave no reply in time or
// its queue was full.
SessionReading ask_sway_outputs(const SocketPeer& compositor, const std::string& swaysock,
                                const std::string& runtime_folder);

// The outputs of `compositor` when that process is a sway (a launcher or service may start the program
// without SWAYSOCK, so sway's own folder is looked in too); an empty list for any other compositor.
SessionReading read_sway_outputs(const SocketPeer& compositor);

}  // namespace vt::platform
