#include "wins/face_windows.h"

#include <algorithm>
#include <cstdio>

#include "platform/loop.h"
#include "platform/scheme.h"
#include "state/desk_events.h"
#include "wins/face_window_plan.h"
#include "wins/monitors.h"

namespace vt::wins {

namespace {

bool same_place(const MonitorInfo& a, const MonitorInfo& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.scale == b.scale;
}

// One monitor, known by its key (the connector), at one place.
bool same_monitor(const MonitorInfo& a, const MonitorInfo& b) {
    return a.key == b.key && same_place(a, b);
}

}  // namespace

FaceWindowSet::FaceWindowSet(platform::Windows& windows, platform::Monitors& monitors,
                             platform::Bridge& bridge, platform::WindowManager& window_manager,
                             LanguageOf ui_lang, FacesChanged changed)
    : windows_(windows),
      monitors_(monitors),
      bridge_(bridge),
      window_manager_(window_manager),
      ui_lang_(std::move(ui_lang)),
      changed_(std::move(changed)) {}

std::string FaceWindowSet::language(const Settings& settings) const {
    return ui_lang_(settings.general.lang);
}

void FaceWindowSet::publish(App& app) {
    vt::emit_state(app, bridge_, [this, &app] { push_face(app); });
    changed_();
}

std::vector<std::string> FaceWindowSet::labels_with_prefix(std::string_view prefix) {
    std::vector<std::string> found;
    for (std::string& label : windows_.labels()) {
        if (label.rfind(prefix, 0) == 0) found.push_back(std::move(label));
    }
    return found;
}

// Where the window manager does not stack windows as X does, a wallpaper window would lie over the whole
// desktop, hiding the programs opened after it: better no clock on that monitor. Said once, as the
// reason is the same every time.
void FaceWindowSet::drop_covering_wallpapers(std::vector<WantedWindow>& wanted) {
    auto is_wallpaper = [](const WantedWindow& w) { return w.kind == "wall"; };
    if (std::none_of(wanted.begin(), wanted.end(), is_wallpaper)) return;
    const std::string manager = window_manager_.name();
    if (platform::stacking_on_screen(manager)) return;
    std::erase_if(wanted, is_wallpaper);
    if (told_no_wallpapers_) return;
    told_no_wallpapers_ = true;
    std::fprintf(stderr,
                 "Vellumtide: no wallpaper clock: the window manager \"%s\" does not keep desktop windows "
                 "below the others\n",
                 manager.c_str());
}

void FaceWindowSet::update_page(App& app, const std::string& label, const std::string& url) {
    bool current = with_lock(app.rt, [&](const Runtime& rt) {
        auto it = rt.urls.find(label);
        return it != rt.urls.end() && it->second == url;
    });
    if (current) return;
    // Pages come only from the program's own origin: the address resolves against it.
    windows_.navigate(label, std::string(platform::kAppOrigin) + "/" + url);
    with_lock(app.rt, [&](Runtime& rt) { rt.urls[label] = url; });
}

void FaceWindowSet::close_window(App& app, const std::string& label) {
    windows_.destroy(label);
    placed_.erase(label);
    with_lock(app.rt, [&](Runtime& rt) { rt.urls.erase(label); });
}

void FaceWindowSet::open_face_window(const AppHandle& app, const std::string& label, const std::string& url,
                                     const MonitorInfo& monitor, std::string_view kind) {
    if (windows_.exists(label)) {
        auto placed = placed_.find(label);
        // Labels follow the monitors' order: after a rearrangement the label may name another monitor, or
        // its monitor may have moved. A window placed for another place is built again where the monitor
        // is now. One at the monitor's place serves the monitor now there, with that monitor's page, while
        // the X server reports it there: a compositor may have taken it along with the monitor it was
        // built for, and then it is built anew.
        if (placed == placed_.end() || same_place(placed->second.monitor, monitor)) {
            if (placed != placed_.end() && placed->second.monitor.key != monitor.key)
                placed->second = PlacedWindow{monitor, placed->second.at_rest};
            if (kind == "clock") rebuilt_off_monitor(app, label);
            if (windows_.exists(label)) update_page(*app, label, url);
            return;
        }
        close_window(*app, label);
    }
    build_face_window(app, label, url, monitor, kind);
}

void FaceWindowSet::build_face_window(const AppHandle& app, const std::string& label, const std::string& url,
                                      const MonitorInfo& monitor, std::string_view kind) {
    if (!windows_.create(face_window_options(label, url, monitor, kind))) return;
    with_lock(app->rt, [&](Runtime& rt) { rt.urls[label] = url; });
    placed_[label] = PlacedWindow{monitor};
    show_on_monitor(label, monitor, kind);
    if (kind == "saver") windows_.focus(label);
    if (kind != "clock") return;
    windows_.set_event_handler(label,
                               [this, label, weak = std::weak_ptr<App>(app)](platform::WindowEvent& event) {
                                   if (event.kind != platform::WindowEventKind::Settled) return;
                                   if (const AppHandle app = weak.lock()) keep_on_monitor(app, label);
                               });
}

// Also for a window shown again after a full-screen program hid it: the window manager places a window
// it maps anew where it likes, and one still marked full screen would fill the monitor it chose.
void FaceWindowSet::show_on_monitor(const std::string& label, const MonitorInfo& monitor,
                                    std::string_view kind) {
    // Not at rest until the window manager has answered: its place before then tells nothing.
    if (auto placed = placed_.find(label); placed != placed_.end()) placed->second.at_rest = false;
    windows_.set_fullscreen(label, false);
    windows_.set_position(label, {monitor.x, monitor.y});
    windows_.set_size(label, {monitor.w, monitor.h});
    windows_.show(label);
    // A wallpaper window is a desktop window from the start: kept below everything, never full screen.
    if (kind == "wall") return;
    // Full screen happens on the monitor that holds the window, which the move above made this one.
    windows_.set_fullscreen(label, true);
}

// The window manager may shrink a full-screen clock or move it off its monitor without a word to the
// program: when an output goes, weston makes the clock of an output that stays 1 x 1 at that output's
// centre, still marked full screen, and mutter takes a clock along with its monitor when monitors of one
// size change places.
void FaceWindowSet::keep_on_monitor(const AppHandle& app, const std::string& label) {
    auto placed = placed_.find(label);
    if (placed == placed_.end()) return;
    placed->second.at_rest = true;
    // A monitor that has moved or gone is the next sync's: it builds the window anew or closes it.
    const std::vector<MonitorInfo> monitors = list_monitors(monitors_);
    if (std::none_of(monitors.begin(), monitors.end(),
                     [&](const MonitorInfo& m) { return same_monitor(m, placed->second.monitor); })) {
        return;
    }
    rebuilt_off_monitor(app, label);
}

// The window's place as the X server reports it decides, once the window has been at rest: a clock
// moved to another monitor is rebuilt on its own rather than moved back, as a compositor that moved it
// may move it again, and a page built anew shows the face of the monitor it is built for.
bool FaceWindowSet::rebuilt_off_monitor(const AppHandle& app, const std::string& label) {
    auto placed = placed_.find(label);
    if (placed == placed_.end() || !placed->second.at_rest || !windows_.is_visible(label) ||
        windows_.is_minimized(label)) {
        return false;
    }
    const MonitorInfo monitor = placed->second.monitor;
    const std::optional<platform::PhysicalPosition> at = windows_.position(label);
    const std::optional<platform::PhysicalSize> size = windows_.size(label);
    if (!at || !size) return false;
    switch (placed->second.put_backs.settled(off_its_monitor(*at, *size, monitor))) {
        case PutBacks::Step::Stay:
            return false;
        case PutBacks::Step::GiveUp:
            std::fprintf(stderr,
                         "Vellumtide: the window manager keeps the clock of %s at %d,%d, %u x %u, off its "
                         "monitor; it stays there\n",
                         monitor.key.c_str(), at->x, at->y, size->w, size->h);
            return false;
        case PutBacks::Step::Again:
            break;
    }
    // The count goes on with the new window, so that a window manager that insists still has the last word.
    const PutBacks put_backs = placed->second.put_backs;
    const std::string url = with_lock(app->rt, [&](const Runtime& rt) {
        auto it = rt.urls.find(label);
        return it == rt.urls.end() ? std::string() : it->second;
    });
    close_window(*app, label);
    build_face_window(app, label, url, monitor, "clock");
    if (auto built = placed_.find(label); built != placed_.end()) built->second.put_backs = put_backs;
    return true;
}

void FaceWindowSet::sync_clock_windows(const AppHandle& app) {
    // Every sync runs on the main thread, one after the other, whichever thread asked for it.
    platform::call_main([&] {
        Settings settings = with_lock(app->settings, [](const Settings& s) { return clone_settings(s); });
        auto [clocks, fs] =
            with_lock(app->rt, [](const Runtime& rt) { return std::make_pair(rt.clocks, rt.fs); });
        const std::vector<MonitorInfo> monitors = list_monitors(monitors_);
        const bool hide_for_fullscreen = settings.fullscreen.enabled && settings.fullscreen.action == "hide";

        std::vector<WantedWindow> wanted_windows =
            wanted_clock_windows(settings, clocks, monitors, language(settings));
        drop_covering_wallpapers(wanted_windows);
        std::vector<std::string> wanted_labels;
        for (const WantedWindow& wanted : wanted_windows) {
            open_face_window(app, wanted.label, wanted.url, wanted.monitor, wanted.kind);
            wanted_labels.push_back(wanted.label);
            if (!windows_.exists(wanted.label)) continue;
            if (wanted.kind == "clock" && hide_for_fullscreen && fs.count(wanted.monitor.key) != 0) {
                windows_.hide(wanted.label);
            } else if (!windows_.is_visible(wanted.label)) {
                show_on_monitor(wanted.label, wanted.monitor, wanted.kind);
            }
        }
        for (const char* prefix : {"clock-", "wall-"}) {
            for (const std::string& label : labels_with_prefix(prefix)) {
                if (std::find(wanted_labels.begin(), wanted_labels.end(), label) == wanted_labels.end()) {
                    close_window(*app, label);
                }
            }
        }
        publish(*app);
    });
}

}  // namespace vt::wins
