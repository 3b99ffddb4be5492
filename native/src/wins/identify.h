#pragma once
// The identify overlays: each monitor's number and name for three seconds.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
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

// Set once an overlay is on screen with its page loaded.
class OverlayShown {
public:
    void mark();
    // True once marked; false when `limit` passed first.
    bool wait(std::chrono::milliseconds limit);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool shown_ = false;
};

// From a thread of its own: destroys the overlay `label`, without a close request, 3 s after it was
// shown (or after its page had 10 s to load and never did).
void start_ident_closer(platform::Windows& windows, const std::string& label,
                        std::shared_ptr<OverlayShown> shown);

// Opens an overlay on every monitor that has none open; each is shown once its page has loaded, so its
// 3 s count from a painted card rather than from a blank window. Hands each one built to `close_later`.
void identify(
    platform::Windows& windows, platform::Monitors& monitors,
    const std::function<void(const std::string& label, std::shared_ptr<OverlayShown> shown)>& close_later);

}  // namespace vt::wins
