#include "platform/loop.h"
#include "wins/face_url.h"
#include "wins/face_window_plan.h"
#include "wins/face_windows.h"
#include "wins/monitors.h"

namespace vt::wins {

void FaceWindowSet::set_saver(const AppHandle& app, bool on) {
    platform::call_main([&] {
        if (on) {
            Settings settings = with_lock(app->settings, [](const Settings& s) { return clone_settings(s); });
            const Look& look = look_for(settings, settings.saver.same, settings.saver.look);
            const std::string url = face_url(look, "saver", language(settings));
            // Monitors that went away keep their windows until the saver ends.
            for (const MonitorInfo& monitor : list_monitors(monitors_)) {
                open_face_window(*app, "saver-" + monitor.label, url, monitor, "saver");
            }
        } else {
            for (const std::string& label : labels_with_prefix("saver-")) close_window(*app, label);
        }
        with_lock(app->rt, [on](Runtime& rt) { rt.saver = on; });
        publish(*app);
    });
}

}  // namespace vt::wins
