#pragma once
// Whether a display has the X screen-saver extension (Xwayland has none).

#include <X11/extensions/scrnsaver.h>

namespace vt::platform::gtk {

inline bool has_screen_saver_extension(Display* display) {
    int event_base = 0;
    int error_base = 0;
    return display != nullptr && XScreenSaverQueryExtension(display, &event_base, &error_base);
}

}  // namespace vt::platform::gtk
