#pragma once
// xscreensaver's state as it publishes it on the root window (_SCREENSAVER_STATUS, what
// `xscreensaver-command -watch` reads). Its blanking and lock window is override-redirect, so the
// window manager's list never shows it: only this property tells that it covers the screen.

#include <X11/Xlib.h>

namespace vt::platform::gtk {

enum class Blanker { Off, Blanked, Locked };

class XScreensaverStatus {
public:
    explicit XScreensaverStatus(Display* display);

    // Off where xscreensaver does not run or has never blanked.
    Blanker read() const;
    Atom property() const { return status_; }

private:
    Display* display_;
    Atom status_ = None, blank_ = None, lock_ = None;
};

}  // namespace vt::platform::gtk
