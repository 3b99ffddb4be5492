/*
 * Builds the JSON "face" object for a face window from its label's role, its monitor's fullscreen
 * state and the current settings.
 */
#include "wins/face_payload.h"

#include <cmath>

#include "state/json_write.h"

namespace vt::wins {

std::string role_of_label(std::string_view label) {
    return std::string(label.substr(0, label.find('-')));
}

nlohmann::json face_payload(std::string_view label, const std::optional<std::string>& monitor_key, bool off,
                            const std::unordered_set<std::string>& fs, const Settings& settings) {
    std::string role = role_of_label(label);
    // Dimming needs fullscreen handling on, the "dim" action, and a monitor whose key is in fs. A
    // window of no monitor is never dimmed.
    bool dim = settings.fullscreen.enabled && settings.fullscreen.action == "dim" && monitor_key &&
               fs.count(*monitor_key) != 0;
    // A NaN or infinite opacity goes out as null. "off" never reaches saver windows, and mini
    // shows widgets only when the scope is "all".
    double opacity = settings.mini.opacity;
    return {
        {"role", role},
        {"off", off && role != "saver"},
        {"dim", dim},
        {"widgets", write_widgets_body(settings.widgets)},
        {"showWidgets", role != "mini" || settings.widgets.scope == "all"},
        {"opacity", std::isfinite(opacity) ? nlohmann::json(opacity) : nlohmann::json(nullptr)},
    };
}

}  // namespace vt::wins
