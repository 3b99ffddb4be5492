#pragma once
// A display connection of its own for one background thread, apart from GTK's, so that thread never
// needs the main loop. X errors on it reach GDK's handler, which leaves other displays alone.

#include <X11/Xlib.h>

#include <memory>

namespace vt::platform::gtk {

struct DisplayCloser {
    void operator()(Display* display) const {
        if (display) XCloseDisplay(display);
    }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

inline DisplayPtr open_own_display() {
    return DisplayPtr(XOpenDisplay(nullptr));
}

}  // namespace vt::platform::gtk
