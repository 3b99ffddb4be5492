/*
 * Builds two JSON replies: the whole state, and the payload for the face page of one label. Each
 * takes a clone of the settings first, then reads the runtime state under its lock.
 */
#include "shell/snapshot.h"

#include "bundle/version.h"
#include "shell/texts.h"
#include "state/desk_events.h"
#include "state/json_write.h"
#include "wins/face_payload.h"
#include "wins/monitors.h"

namespace vt::shell {

namespace {

// An absent text becomes JSON null, as the account nick does when none is set.
nlohmann::json or_null(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

// App.rt is held while the whole reply is built; App.account is taken inside that hold, the one
// nesting of locks in the program (always in this order).
nlohmann::json get_all(Shell& shell) {
    // The settings lock is released before App.rt is taken, so it never nests with the other two.
    Settings settings = with_lock(shell.app->settings, [](const Settings& s) { return clone_settings(s); });
    return with_lock(shell.app->rt, [&](const Runtime& rt) {
        Account account = with_lock(shell.app->account, [](const Account& a) { return a; });
        nlohmann::json monitors = nlohmann::json::array();
        for (const MonitorInfo& monitor : wins::list_monitors(shell.os.monitors)) {
            monitors.push_back(wins::monitor_json(monitor));
        }
        nlohmann::json runtime = state_payload(rt);
        runtime.erase("t");
        // The email is given only while a token is held, and an autostart state the system cannot
        // tell reads as false.
        return nlohmann::json{
            {"settings", write_settings_value(settings)},
            {"monitors", std::move(monitors)},
            {"lang", ui_lang(settings.general.lang)},
            {"rt", std::move(runtime)},
            {"account",
             {{"email", account.token.empty() ? nlohmann::json(nullptr) : nlohmann::json(account.email)},
              {"nick", or_null(account.nick)}}},
            {"version", bundle::to_string(bundle::version())},
            {"os", "linux"},
            {"autostart", shell.os.autostart.is_enabled().value_or(false)},
        };
    });
}

nlohmann::json face_hello(Shell& shell, const std::string& label) {
    Settings settings = with_lock(shell.app->settings, [](const Settings& s) { return clone_settings(s); });
    return with_lock(shell.app->rt, [&](const Runtime& rt) {
        // The label may match no monitor; face_payload then gets an empty key.
        std::optional<std::string> key = wins::monitor_of_label(shell.os.monitors, label);
        nlohmann::json reply = wins::face_payload(label, key, rt.off, rt.fs, settings);
        // With no timer running, the page gets null rather than a missing key.
        reply["timer"] = rt.timer ? timer_json(*rt.timer) : nlohmann::json(nullptr);
        reply["lang"] = ui_lang(settings.general.lang);
        return reply;
    });
}

}  // namespace vt::shell
