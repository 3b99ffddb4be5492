#pragma once
// The Wayland session whose Xwayland serves GDK's display. A Wayland compositor opens its Xwayland's
// X sockets itself and hands them over, so the process that listens on the display's socket is the
// compositor (mutter 43, sway 1.7 also as another user, weston 10). Only that session is asked for its
// outputs: a mutter on the session bus or a sway in the environment may be another compositor's, as
// under a weston nested in GNOME.

#include <optional>
#include <vector>

#include "platform/socket_peer.h"
#include "platform/xwayland_outputs.h"

namespace vt::platform::gtk {

// The process listening on the socket of GDK's X connection; none over TCP or from outside this
// process's pid namespace. Main thread.
std::optional<SocketPeer> display_listener();

// The outputs of the session that `compositor` is: sway over its IPC socket, GNOME's mutter over the
// session bus; an empty list from any other (weston, …). Any thread.
SessionReading read_session_outputs(const SocketPeer& compositor);

}  // namespace vt::platform::gtk
