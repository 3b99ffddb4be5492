#include "platform/loop.h"
#include "platform/saturate.h"
#include "wins/face_url.h"
#include "wins/face_window_plan.h"
#include "wins/face_windows.h"
#include "wins/monitors.h"

namespace vt::wins {

namespace {

// Follows the user's moves and resizes into Mini; the file gets them with the next save. A place or size
// the window manager imposes (a tiling one fits the window to a tile) is not the user's: it would make
// every later mini clock that big, on every desktop.
void on_mini_window_event(const AppHandle& app, platform::Windows& windows,
                          const platform::WindowEvent& event) {
    if (!event.by_user) return;
    if (event.kind == platform::WindowEventKind::Moved) {
        with_lock(app->settings, [&](Settings& s) {
            s.mini.x = event.position.x;
            s.mini.y = event.position.y;
        });
    } else if (event.kind == platform::WindowEventKind::Resized) {
        if (!windows.exists(kMiniLabel)) return;
        const double scale = windows.scale_factor(kMiniLabel).value_or(1.0);
        with_lock(app->settings, [&](Settings& s) {
            s.mini.w = platform::saturate<std::uint32_t>(event.size.w / scale);
            s.mini.h = platform::saturate<std::uint32_t>(event.size.h / scale);
        });
    }
}

}  // namespace

void FaceWindowSet::show_mini_unless_covered(App& app, const Settings& settings,
                                             std::optional<platform::PhysicalPosition> corner) {
    const auto [fs, saver] =
        with_lock(app.rt, [](const Runtime& rt) { return std::make_pair(rt.fs, rt.saver); });
    // An unreadable place skips the test: better a clock over a full-screen program than none at all.
    const std::optional<MonitorInfo> monitor =
        corner ? monitor_of_corner(list_monitors(monitors_), *corner) : std::nullopt;
    // The screen saver covers it: openbox and xfwm4 would keep it over the saver, a window of the same
    // program. Under either full-screen action the mini clock steps aside: it is too small to dim usefully.
    if (saver || (monitor && settings.fullscreen.enabled && fs.count(monitor->key) != 0)) {
        windows_.hide(kMiniLabel);
    } else if (!windows_.is_visible(kMiniLabel)) {
        windows_.show(kMiniLabel);
    }
}

void FaceWindowSet::build_mini_window(const AppHandle& app, const Settings& settings,
                                      const std::string& url) {
    const platform::WindowOptions options = mini_window_options(settings.mini, url);
    if (!windows_.create(options)) return;
    with_lock(app->rt, [&](Runtime& rt) { rt.urls[kMiniLabel] = url; });
    const platform::PhysicalPosition corner =
        mini_position(settings.mini, list_monitors(monitors_), *options.inner_size);
    windows_.set_position(kMiniLabel, corner);
    windows_.set_ignore_cursor_events(kMiniLabel, settings.mini.click_through);
    // A full-screen program may already cover that monitor: the rule of every later sync applies now.
    show_mini_unless_covered(*app, settings, corner);
    windows_.set_event_handler(kMiniLabel, [app, &windows = windows_](platform::WindowEvent& event) {
        on_mini_window_event(app, windows, event);
    });
}

void FaceWindowSet::sync_mini_window(const AppHandle& app) {
    platform::call_main([&] {
        Settings settings = with_lock(app->settings, [](const Settings& s) { return clone_settings(s); });
        if (!settings.mini.on) {
            close_window(*app, kMiniLabel);
            return;
        }
        const Look& look = look_for(settings, settings.mini.same, settings.mini.look);
        const std::string url = face_url(look, "mini", language(settings));
        if (!windows_.exists(kMiniLabel)) {
            build_mini_window(app, settings, url);
            return;
        }
        update_page(*app, kMiniLabel, url);
        windows_.set_ignore_cursor_events(kMiniLabel, settings.mini.click_through);
        show_mini_unless_covered(*app, settings, windows_.outer_position(kMiniLabel));
    });
    changed_();
}

}  // namespace vt::wins
