#include "platform/loop.h"
#include "wins/face_url.h"
#include "wins/face_window_plan.h"
#include "wins/face_windows.h"
#include "wins/monitors.h"

namespace vt::wins {

void FaceWindowSet::set_saver(const AppHandle& app, bool on) {
    platform::call_main([&] {
        Settings settings = with_lock(app->settings, [](const Settings& s) { return clone_settings(s); });
        if (on) {
            const Look& look = look_for(settings, settings.saver.same, settings.saver.look);
            const std::string url = face_url(look, "saver", language(settings));
            // Monitors that went away keep their windows until the saver ends.
            for (const MonitorInfo& monitor : list_monitors(monitors_)) {
                open_face_window(app, "saver-" + monitor.label, url, monitor, "saver");
            }
        } else {
            for (const std::string& label : labels_with_prefix("saver-")) close_window(*app, label);
        }
        with_lock(app->rt, [on](Runtime& rt) { rt.saver = on; });
        // Hidden under the saver, shown again once the saver windows have gone.
        if (windows_.exists(kMiniLabel)) {
            show_mini_unless_covered(*app, settings, windows_.outer_position(kMiniLabel));
        }
        publish(*app);
    });
}

}  // namespace vt::wins
