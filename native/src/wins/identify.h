#pragma once
// The identify overlays: each monitor's number and name for three seconds.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/monitors.h"
#include "platform/window.h"
#include "state/records.h"

namespace vt::wins {

// "/app/ident.html?n=<n>&name=<name>" with every "&", "?", "#" and "%" of the name made a space.
std::string ident_page(std::size_t n, std::string_view name);

// The top-left corner, in logical units, of a 360 x 220 overlay centred on `monitor`.
platform::LogicalPosition ident_position(const MonitorInfo& monitor);

// Destroys the overlay `label` 3 s from now, from a thread of its own, without a close request.
void start_ident_closer(platform::Windows& windows, const std::string& label);

// Opens an overlay on every monitor that has none open and hands each one built to `close_later`.
void identify(platform::Windows& windows, platform::Monitors& monitors,
              const std::function<void(const std::string& label)>& close_later);

}  // namespace vt::wins
