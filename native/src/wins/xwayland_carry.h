#pragma once
// Keeps a monitor's settings with it where Xwayland renames it. Xwayland before 23.1 numbers its outputs
// in the order they appear (XWAYLAND0, XWAYLAND1, …), so a monitor plugged in again comes back under a
// new number; the monitor list names it by the session's connector where the session tells one
// (platform/xwayland_outputs.h).

#include <string>
#include <vector>

#include "state/records.h"
#include "state/settings.h"

namespace vt::wins {

struct XwaylandSeen {
    std::vector<std::string> present;  // the Xwayland output names of the last list
    std::vector<std::string> gone;     // outputs that went away with settings under their name, oldest first
};

// Moves entries of `saved` so that they follow their monitor and notes the list in `seen`; true when
// anything moved. A monitor the session names by its connector and that has no settings under it takes
// those saved under its Xwayland name, as earlier versions keyed them. An Xwayland output the session
// does not name, new since the last list and without settings, takes those of the first output that
// went away with settings and has not come back. An empty list (a failed reading) changes nothing.
bool carry_xwayland_settings(XwaylandSeen& seen, const std::vector<MonitorInfo>& monitors, MonitorMap& saved);

}  // namespace vt::wins
