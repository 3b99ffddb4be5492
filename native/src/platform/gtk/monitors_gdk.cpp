// The monitor list as GDK reports the RandR monitors.

#include <gdk/gdk.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "mutter_outputs.h"
#include "platform/loop.h"
#include "platform/monitors.h"
#include "platform/sway_outputs.h"
#include "platform/xwayland_outputs.h"

namespace vt::platform {

namespace {

std::vector<DisplayMonitor> read_monitors() {
    std::vector<DisplayMonitor> list;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return list;
    int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        if (monitor == nullptr) continue;
        GdkRectangle area;
        gdk_monitor_get_geometry(monitor, &area);
        int scale = gdk_monitor_get_scale_factor(monitor);
        const char* model = gdk_monitor_get_model(monitor);  // the RandR output name on X11
        DisplayMonitor entry;
        entry.name = model != nullptr ? model : "";
        entry.x = area.x * scale;
        entry.y = area.y * scale;
        entry.w = static_cast<std::uint32_t>(area.width * scale);
        entry.h = static_cast<std::uint32_t>(area.height * scale);
        entry.scale = scale;
        entry.primary = gdk_monitor_is_primary(monitor);
        list.push_back(std::move(entry));
    }
    return list;
}

// The session that can tell Xwayland's outputs' connectors: sway by its socket, else GNOME's mutter.
std::vector<SessionOutput> read_session_outputs() {
    const char* sway_socket = std::getenv("SWAYSOCK");
    if (sway_socket != nullptr && *sway_socket != '\0') return read_sway_outputs(sway_socket);
    return gtk::read_mutter_outputs();
}

bool same_list(const std::vector<DisplayMonitor>& a, const std::vector<DisplayMonitor>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DisplayMonitor& m, const DisplayMonitor& n) {
                          return m.name == n.name && m.x == n.x && m.y == n.y && m.w == n.w && m.h == n.h &&
                                 m.scale == n.scale && m.primary == n.primary;
                      });
}

// The session is asked again only when Xwayland's outputs change: a monitor that comes, goes or is
// set anew comes under a new number or at a new place, and the session has already laid it out.
// A list with an output the session could not name is not kept, so the next reading asks again.
class XwaylandNames {
public:
    std::vector<DisplayMonitor> named(std::vector<DisplayMonitor> monitors) {
        if (!any_numbered_xwayland_output(monitors)) return monitors;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (same_list(monitors, read_)) return named_;
        }
        std::vector<DisplayMonitor> read = monitors;
        name_xwayland_outputs(monitors, read_session_outputs());
        const bool all_named = std::none_of(monitors.begin(), monitors.end(), [](const DisplayMonitor& m) {
            return !m.xwayland_output.empty() && m.name == m.xwayland_output;
        });
        std::lock_guard<std::mutex> hold(lock_);
        read_ = all_named ? std::move(read) : std::vector<DisplayMonitor>{};
        named_ = monitors;
        return monitors;
    }

private:
    std::mutex lock_;
    std::vector<DisplayMonitor> read_;   // GDK's list the session was last asked for
    std::vector<DisplayMonitor> named_;  // and that list named
};

class GdkMonitors final : public Monitors {
public:
    // GDK is read on the main thread; the session is asked on the caller's.
    std::vector<DisplayMonitor> list() override { return names_.named(call_main_for(read_monitors)); }

    // GDK follows RandR and says "monitors-changed" once its own list is up to date.
    void on_change(std::function<void()> changed) override {
        call_main([this, &changed] {
            changed_ = std::move(changed);
            GdkScreen* screen = gdk_screen_get_default();
            if (screen != nullptr)
                g_signal_connect(screen, "monitors-changed", G_CALLBACK(&GdkMonitors::on_monitors_changed),
                                 this);
        });
    }

private:
    static void on_monitors_changed(GdkScreen*, gpointer self) {
        auto* monitors = static_cast<GdkMonitors*>(self);
        if (monitors->changed_) monitors->changed_();
    }

    std::function<void()> changed_;  // main thread only
    XwaylandNames names_;
};

}  // namespace

std::unique_ptr<Monitors> make_gdk_monitors() {
    return std::make_unique<GdkMonitors>();
}

}  // namespace vt::platform
