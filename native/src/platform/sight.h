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
    // Starts watching on a thread of its own. `changed` runs on that thread: once at the start, then
    // soon after the windows' stacking, places or mapping, the display's power or the lock changes.
    virtual void start(std::function<void(const DesktopSight&)> changed) = 0;
};

// X events on a display connection of its own, the DPMS power level and the X server's blanking, and
// the active state of org.freedesktop.ScreenSaver on the session bus; defined in platform/gtk. Start it on
// the main thread.
std::unique_ptr<SightWatch> make_x11_sight_watch();

}  // namespace vt::platform
