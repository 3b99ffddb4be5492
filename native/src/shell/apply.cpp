/*
 * Adapts the shell to the settings-applying code. ProgramEffects turns each effect that
 * apply_settings asks for into the matching shell call, and apply_new_settings runs apply_settings
 * with it, turning an empty reply into a refused change.
 */
#include "shell/apply.h"

#include "shell/effects.h"
#include "shell/shortcuts.h"
#include "shell/tray.h"
#include "state/apply_settings.h"

namespace vt::shell {

namespace {

// Each override only forwards to a shell function or to the face windows. The effects
// apply_settings triggers therefore take the same path as when actions or the feeds cause them.
class ProgramEffects final : public SettingsEffects {
public:
    explicit ProgramEffects(Shell& shell) : shell_(shell) {}
    void save_settings() override { save(shell_); }
    void apply_autostart() override { shell::apply_autostart(shell_); }
    std::vector<std::string> register_shortcuts() override { return shell::register_shortcuts(shell_); }
    void sync_clock_windows() override { shell_.parts.faces.sync_clock_windows(); }
    void sync_mini_window() override { shell_.parts.faces.sync_mini_window(); }
    void set_saver(bool on) override { shell_.parts.faces.set_saver(on); }
    void refresh_tray_menu() override { shell::refresh_tray_menu(shell_); }
    void refresh_tray_tooltip() override { shell::refresh_tray_tooltip(shell_); }
    void push_face() override { shell_.parts.faces.push_face(); }
    void emit_desk(const nlohmann::json& payload) override { shell::emit_desk(shell_, payload); }

private:
    Shell& shell_;
};

}  // namespace

TaskResult apply_new_settings(Shell& shell, Settings next) {
    ProgramEffects effects(shell);
    std::optional<nlohmann::json> reply = apply_settings(*shell.app, std::move(next), effects);
    // An empty reply means apply_settings refused the change. refuse_settings_change tells the
    // user and gives kSettingsTooLarge as the error text.
    if (!reply) return refuse_settings_change(shell);
    return std::move(*reply);
}

}  // namespace vt::shell
