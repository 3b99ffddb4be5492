// The monitor list as GDK reports the RandR monitors.

#include <gdk/gdk.h>

#include "display_session.h"
#include "platform/loop.h"
#include "platform/monitors.h"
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

class GdkMonitors final : public Monitors {
public:
    GdkMonitors() : compositor_(call_main_for(gtk::display_listener)) {}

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
    const std::optional<SocketPeer> compositor_;
    XwaylandNames names_{[this] {
        return compositor_ ? gtk::read_session_outputs(*compositor_) : std::vector<SessionOutput>{};
    }};
};

}  // namespace

std::unique_ptr<Monitors> make_gdk_monitors() {
    return std::make_unique<GdkMonitors>();
}

}  // namespace vt::platform
