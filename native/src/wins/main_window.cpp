/*
 * Creates the main window on demand at a fixed size, centred on the primary monitor, and
 * afterwards only raises or hides it. Its close requests go through one handler that reads
 * close_to_tray from the settings and the quitting flag from the runtime state. Once that flag is
 * set, every later close request quits instead of hiding.
 */
#include "wins/main_window.h"

#include "wins/monitors.h"

namespace vt::wins {

namespace {

constexpr platform::LogicalSize kMainWindowSize{1280, 720};

// Centred on the primary monitor (the first one when none is primary).
std::optional<platform::LogicalPosition> centre(platform::Monitors& monitors) {
    // Every monitor at the primary's position is flagged primary, so when several share it the
    // loop keeps the last of them.
    std::vector<MonitorInfo> list = list_monitors(monitors);
    // With no monitor listed, the window is created without a position.
    if (list.empty()) return std::nullopt;
    const MonitorInfo* target = &list.front();
    for (const MonitorInfo& monitor : list) {
        if (monitor.primary) target = &monitor;
    }
    return centred_on(*target, kMainWindowSize);
}

// Close request: hide to the tray while close_to_tray is on and the program is not quitting;
// otherwise quit with code 0.
void on_main_window_event(const AppHandle& app, platform::Windows& windows, platform::Loop& loop,
                          platform::WindowEvent& event) {
    if (event.kind != platform::WindowEventKind::CloseRequested) return;
    bool to_tray = with_lock(app->settings, [](const Settings& s) { return s.general.close_to_tray; });
    if (to_tray && !with_lock(app->rt, [](const Runtime& rt) { return rt.quitting; })) {
        event.prevent_close = true;
        windows.hide(kMainLabel);
        return;
    }
    // The flag is set before the loop is asked to exit, so a close request arriving meanwhile also
    // quits rather than hiding.
    with_lock(app->rt, [](Runtime& rt) { rt.quitting = true; });
    loop.request_exit(0);
}

}  // namespace

void show_main_window(const MainWindowDeps& deps, bool show) {
    platform::Windows& windows = deps.windows;
    if (windows.exists(kMainLabel)) {
        if (!show) return;
        windows.unminimize(kMainLabel);
        windows.show(kMainLabel);
        windows.focus(kMainLabel);
        return;
    }
    platform::WindowOptions options;
    options.label = kMainLabel;
    options.page = "/app/index.html";
    options.title = "Vellumtide";
    options.inner_size = kMainWindowSize;
    options.min_inner_size = platform::LogicalSize{960, 600};
    options.position = centre(deps.monitors);
    options.visible = show;
    options.decorations = false;
    options.background_throttling = false;
    // A failed creation attaches no handler, and the next call tries again because the label still
    // does not exist.
    if (!windows.create(options)) return;
    windows.set_event_handler(kMainLabel,
                              [app = deps.app, &windows, &loop = deps.loop](platform::WindowEvent& e) {
                                  on_main_window_event(app, windows, loop, e);
                              });
}

void toggle_main_window(const MainWindowDeps& deps) {
    // A visible but minimised window counts as off screen and is brought back rather than hidden.
    if (deps.windows.is_visible(kMainLabel) && !deps.windows.is_minimized(kMainLabel)) {
        deps.windows.hide(kMainLabel);
        return;
    }
    show_main_window(deps, true);
}

}  // namespace vt::wins
