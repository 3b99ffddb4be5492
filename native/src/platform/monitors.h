#pragma once
// The displays as the window system reports them.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::platform {

struct DisplayMonitor {
    std::string name;  // output name such as "HDMI-1"; empty when it has none
    std::int32_t x = 0;
    std::int32_t y = 0;  // physical pixels of the virtual screen
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    double scale = 1.0;
    bool primary = false;
    // Under an Xwayland that numbers its outputs in the order they appear (XWAYLAND0, XWAYLAND1, …),
    // that X output name, and `name` the session's connector at its place, or the same X name where the
    // session tells none. Empty elsewhere.
    std::string xwayland_output{};
};

class Monitors {
public:
    virtual ~Monitors() = default;
    // Every monitor, in the window system's order; empty when none can be read. Any thread.
    virtual std::vector<DisplayMonitor> list() = 0;
    // Calls `changed` on the main thread whenever monitors come, go or move; a source that cannot
    // tell leaves it uncalled, and its changes are seen at the next reading.
    virtual void on_change(std::function<void()> changed) { static_cast<void>(changed); }
};

// The monitors GDK reports; defined in platform/gtk.
std::unique_ptr<Monitors> make_gdk_monitors();

}  // namespace vt::platform
