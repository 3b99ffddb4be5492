#pragma once
// A full-screen clock the window manager has shrunk or moved off its monitor goes back there, built
// anew, but a window manager that keeps moving it away has the last word.

#include "platform/window.h"
#include "state/records.h"

namespace vt::wins {

// Whether the window, at `at` (its top-left corner) and of `size`, no longer covers all of `monitor`.
bool off_its_monitor(platform::PhysicalPosition at, platform::PhysicalSize size, const MonitorInfo& monitor);

// The put-backs of one clock in a row, across the windows built for it: one found off its monitor is put
// back at once, twice at most before it is found where it belongs again; then the window manager keeps
// it where it wants, so the two never take turns for good.
class PutBacks {
public:
    static constexpr int kInARow = 2;

    // Stay: leave the window as it is. Again: put it back. GiveUp: leave it, for the first time since it
    // was last in place (to be told once).
    enum class Step { Stay, Again, GiveUp };

    // What to do with the window, found at rest on (false) or off (true) its monitor.
    Step settled(bool off_monitor);

private:
    int in_a_row_ = 0;
};

}  // namespace vt::wins
