/*
 * Finds the process listening on GDK's X connection's socket and asks that session for its
 * outputs, trying sway's reading first and mutter's by the listener's pid second.
 */
#include "display_session.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include "mutter_outputs.h"
#include "platform/sway_outputs.h"

namespace vt::platform::gtk {

std::optional<SocketPeer> display_listener() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
    return socket_peer(ConnectionNumber(GDK_DISPLAY_XDISPLAY(display)));
}

SessionReading read_session_outputs(const SocketPeer& compositor) {
    SessionReading sway = read_sway_outputs(compositor);
    // A reading without a value, or with outputs, stands as sway's answer; only an empty list goes
    // on to mutter.
    if (!sway || !sway->empty()) return sway;
    return read_mutter_outputs(compositor.pid);
}

}  // namespace vt::platform::gtk
