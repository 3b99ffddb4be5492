#pragma once
// The face windows: a clock or wallpaper window per monitor, the mini clock and the screen saver, and
// the "face" push that keeps their pages current without a reload.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bridge.h"
#include "platform/monitors.h"
#include "platform/window.h"
#include "platform/window_manager.h"
#include "state/app.h"
#include "wins/face_window_plan.h"
#include "wins/put_back.h"

namespace vt::wins {

// Face windows share one web process: each further window costs a few MiB instead of a process.
inline constexpr const char* kFaceProcessGroup = "face";
inline constexpr const char* kMiniLabel = "mini";

// The language the pages speak for a `General.lang` value ("ko" or "en").
using LanguageOf = std::function<std::string(const std::string& general_lang)>;
// Told after every sync that may have opened, closed, shown or hidden a face
// window, so whatever follows the face windows (the ticker, the feeds) looks again.
using FacesChanged = std::function<void()>;

class FaceWindowSet {
public:
    FaceWindowSet(platform::Windows& windows, platform::Monitors& monitors, platform::Bridge& bridge,
                  platform::WindowManager& window_manager, LanguageOf ui_lang, FacesChanged changed);

    // Opens, navigates, hides, shows and closes the clock and wallpaper windows to match the settings,
    // App.rt.clocks, App.rt.fs and the monitors; then publishes the state and tells of the change.
    void sync_clock_windows(const AppHandle& app);
    // Creates, updates, hides, shows or closes the mini clock; then tells of the change.
    void sync_mini_window(const AppHandle& app);
    // Opens a screen-saver window on every monitor, or closes them all; then publishes the state and tells of
    // the change.
    void set_saver(const AppHandle& app, bool on);
    // Sends each open window but the main window its "face" payload.
    void push_face(App& app);

private:
    // Builds the window of `label` on `monitor`, or only brings the page of an existing one up to date.
    // A window placed for another place is built anew; one at the monitor's place serves the monitor now
    // there (see rebuilt_off_monitor).
    void open_face_window(const AppHandle& app, const std::string& label, const std::string& url,
                          const MonitorInfo& monitor, std::string_view kind);
    void build_face_window(const AppHandle& app, const std::string& label, const std::string& url,
                           const MonitorInfo& monitor, std::string_view kind);
    void close_window(App& app, const std::string& label);
    void show_on_monitor(const std::string& label, const MonitorInfo& monitor, std::string_view kind);
    // Checks a clock that has come to rest, unless its monitor has changed since it was built.
    void keep_on_monitor(const AppHandle& app, const std::string& label);
    // Builds a clock at rest anew on its monitor when the X server reports it smaller or elsewhere, twice
    // in a row at most; true when it did.
    bool rebuilt_off_monitor(const AppHandle& app, const std::string& label);
    // Navigates the window when its address differs from the one it last loaded.
    void update_page(App& app, const std::string& label, const std::string& url);
    std::vector<std::string> labels_with_prefix(std::string_view prefix);
    // Leaves out the wallpaper windows where the window manager would not keep them below the others.
    void drop_covering_wallpapers(std::vector<WantedWindow>& wanted);
    void build_mini_window(const AppHandle& app, const Settings& settings, const std::string& url);
    // Hides the mini clock while the screen saver runs or a full-screen program covers the monitor at its
    // corner, else shows it.
    void show_mini_unless_covered(App& app, const Settings& settings,
                                  std::optional<platform::PhysicalPosition> corner);
    // Publishes the state and tells of the change: every sync of the clock windows and the saver ends here.
    void publish(App& app);
    std::string language(const Settings& settings) const;

    platform::Windows& windows_;
    platform::Monitors& monitors_;
    platform::Bridge& bridge_;
    platform::WindowManager& window_manager_;
    LanguageOf ui_lang_;
    FacesChanged changed_;
    struct PlacedWindow {
        MonitorInfo monitor;   // the monitor it was built for
        bool at_rest = false;  // seen at rest since it was last shown there
        PutBacks put_backs{};  // of a clock found off that monitor
    };
    // Each per-monitor window by label. Only touched on the main thread.
    std::map<std::string, PlacedWindow> placed_;
    bool told_no_wallpapers_ = false;
};

}  // namespace vt::wins
