// The session's idle time: the X extension on X11; in a Wayland session, where Xwayland has no such
// extension, what the compositor or the desktop offers.

#include "platform/idle.h"
#include "platform/idle_choice.h"

namespace vt::platform {

std::unique_ptr<Idle> make_session_idle() {
    return std::make_unique<FirstAnsweringIdle>(
        std::vector<IdleSourceMaker>{make_x11_idle_source, make_wayland_idle_source, make_mutter_idle_source,
                                     make_screen_saver_idle_source});
}

}  // namespace vt::platform
