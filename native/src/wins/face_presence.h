#pragma once
// Whether any clock face is on screen: the ticker's keep-awake and the feeds ask before working.

#include <string_view>

#include "platform/window.h"

namespace vt::wins {

// "clock-…", "wall-…", "saver-…" and "mini"; not the main window or the identify overlays.
bool is_face_label(std::string_view label);

bool any_face_window(platform::Windows& windows);

}  // namespace vt::wins
