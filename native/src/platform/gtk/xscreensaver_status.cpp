#include "platform/gtk/xscreensaver_status.h"

#include <X11/Xatom.h>

namespace vt::platform::gtk {

XScreensaverStatus::XScreensaverStatus(Display* display) : display_(display) {
    if (!display_) return;
    status_ = XInternAtom(display_, "_SCREENSAVER_STATUS", False);
    blank_ = XInternAtom(display_, "BLANK", False);
    lock_ = XInternAtom(display_, "LOCK", False);
}

// The first item is the atom BLANK or LOCK while it covers the screen, 0 once it no longer does; the
// time of that change and the running hacks follow.
Blanker XScreensaverStatus::read() const {
    if (!display_) return Blanker::Off;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), status_, 0, 1, False, XA_INTEGER, &type,
                           &format, &count, &after, &raw) != Success) {
        return Blanker::Off;
    }
    Blanker state = Blanker::Off;
    if (raw && type == XA_INTEGER && format == 32 && count == 1) {
        const unsigned long first = *reinterpret_cast<const unsigned long*>(raw);
        if (first == blank_) state = Blanker::Blanked;
        if (first == lock_) state = Blanker::Locked;
    }
    if (raw) XFree(raw);
    return state;
}

}  // namespace vt::platform::gtk
