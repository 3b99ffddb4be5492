#pragma once
// GNOME's outputs, from mutter's org.gnome.Mutter.DisplayConfig on the session bus.

#include <cstdint>
#include <vector>

#include "platform/xwayland_outputs.h"

namespace vt::platform::gtk {

// Each enabled monitor's connector and place as Xwayland sees it, from the mutter that is process
// `compositor`. An empty list where no process or another one owns mutter's name (a compositor nested
// in GNOME, with GNOME's session bus); none where the bus or mutter gave no answer within 0.5 s. Any
// thread.
SessionReading read_mutter_outputs(std::int64_t compositor);

}  // namespace vt::platform::gtk
