#pragma once
// What the desktop lets the user see: the stacked windows, whether the display is powered and whether
// the session is locked. Faces nobody can see stop drawing on it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/fullscreen_scan.h"

namespace vt::platform {

struct DesktopSight {
    std::vector<ClientWindow> windows;  // every managed window, ours too, bottom to top
    bool display_off = false;           // the display is powered down or blanked
    bool locked = false;                // the session's screen lock (or blanker) is up
};

class SightWatch {
public:
    virtual ~SightWatch() = default;
    // Starts the thread of its own that watches while a face window is shown. `changed` runs on that
    // thread: whenever the watching begins, then after the windows' stacking, places or mapping, the
    // display's power or the lock changes, at most once a ticker tick (250 ms).
    virtual void start(std::function<void(const DesktopSight&)> changed) = 0;
    // Whether any face window is shown. Nobody asks what can be seen of faces that are not there, so
    // the desktop is watched only while one is. Any thread; nothing is watched until first told.
    virtual void set_faces_shown(bool shown) = 0;
};

// X events on a display connection of its own, the DPMS power level, the X server's and xscreensaver's
// blanking, and the active state of org.freedesktop.ScreenSaver on the session bus; defined in
// platform/gtk. Start it on the main thread.
std::unique_ptr<SightWatch> make_x11_sight_watch();

}  // namespace vt::platform
