// The monitor list as GDK reports the RandR monitors.

#include <gdk/gdk.h>

#include <chrono>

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

    ~GdkMonitors() override {
        if (retry_source_ != 0) g_source_remove(retry_source_);
    }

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

    // A session that gave no answer (mutter, busy just after it laid out its monitors anew, under load)
    // is asked at the first reading after the wait; the change is told again then, so that one comes
    // even where nothing else reads the monitors. The latest silence sets the time: a reading before it
    // would not ask.
    void read_again_in(XwaylandNames::Clock::duration wait) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wait).count();
        post_main([this, ms] {
            if (retry_source_ != 0) g_source_remove(retry_source_);
            retry_source_ = g_timeout_add(static_cast<guint>(ms), &GdkMonitors::retry, this);
        });
    }

    static gboolean retry(gpointer self) {
        auto* monitors = static_cast<GdkMonitors*>(self);
        monitors->retry_source_ = 0;
        if (monitors->changed_) monitors->changed_();
        return G_SOURCE_REMOVE;
    }

    std::function<void()> changed_;  // main thread only
    guint retry_source_ = 0;         // main thread only
    const std::optional<SocketPeer> compositor_;
    XwaylandNames names_{[this] {
                             return compositor_ ? gtk::read_session_outputs(*compositor_)
                                                : SessionReading(std::in_place);
                         },
                         [this](XwaylandNames::Clock::duration wait) { read_again_in(wait); }};
};

}  // namespace

std::unique_ptr<Monitors> make_gdk_monitors() {
    return std::make_unique<GdkMonitors>();
}

}  // namespace vt::platform
