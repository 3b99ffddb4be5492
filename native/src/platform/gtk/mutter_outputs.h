#pragma once
// GNOME's outputs, from mutter's org.gnome.Mutter.DisplayConfig on the session bus.

#include <vector>

#include "platform/xwayland_outputs.h"

namespace vt::platform::gtk {

// Each enabled monitor's connector and place as Xwayland sees it; none where mutter does not answer
// within 0.5 s. Any thread.
std::vector<SessionOutput> read_mutter_outputs();

}  // namespace vt::platform::gtk
