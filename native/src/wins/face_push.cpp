/*
 * Sends each open window except the main one its "face" payload. The runtime's off and fs values
 * and a copy of the settings are read under their locks once, before the loop. Each label is
 * matched to a monitor key, which may be empty.
 */
#include "wins/face_payload.h"
#include "wins/face_windows.h"
#include "wins/main_window.h"
#include "wins/monitors.h"

namespace vt::wins {

void FaceWindowSet::push_face(App& app) {
    auto [off, fs] = with_lock(app.rt, [](const Runtime& rt) { return std::make_pair(rt.off, rt.fs); });
    Settings settings = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });
    const std::vector<MonitorInfo> monitors = list_monitors(monitors_);
    for (const std::string& label : windows_.labels()) {
        if (label == kMainLabel) continue;
        const std::optional<std::string> key = monitor_key_of_label(monitors, label);
        bridge_.emit_to(label, "face", face_payload(label, key, off, fs, settings));
    }
}

}  // namespace vt::wins
