/*
 * Records what the code under test asks of the shell and lets a test play the user or the system
 * back. The tray and the shortcuts keep the callbacks they were given, so choose, activate and
 * send can call them. Autostart, notifier and monitors keep plain state.
 */
#include "platform/fake/fake_shell_services.h"

#include <algorithm>

namespace vt::platform::fake {

bool FakeTray::create(const std::string&, const std::string& first_tooltip,
                      const std::vector<MenuEntry>& first_menu,
                      std::function<void(const std::string&)> on_choose, std::function<void()> on_activate) {
    // A failing create leaves every field and callback as it was; the icon argument is ignored.
    if (fail_create) return false;
    created = true;
    tooltip = first_tooltip;
    menu = first_menu;
    on_choose_ = std::move(on_choose);
    on_activate_ = std::move(on_activate);
    return true;
}

void FakeTray::set_menu(const std::vector<MenuEntry>& new_menu) {
    menu = new_menu;
    ++menu_updates;
}

void FakeTray::set_tooltip(const std::string& text) {
    tooltip = text;
}

void FakeTray::choose(const std::string& id) {
    // Choosing before create, or after a create that failed, does nothing.
    if (on_choose_) on_choose_(id);
}

void FakeTray::activate() {
    if (on_activate_) on_activate_();
}

std::optional<Shortcuts::Id> FakeShortcuts::register_shortcut(const Accelerator& accelerator) {
    bool taken =
        std::find(taken_elsewhere.begin(), taken_elsewhere.end(), accelerator) != taken_elsewhere.end();
    // Refuses a combination another program holds or one already registered here, so each
    // combination has at most one id.
    if (taken || id_of(accelerator)) return std::nullopt;
    // Ids start at 1 and are never reused, because unregister_all clears registered but not
    // next_id_: register A, register B, unregister_all, register A gives ids 1, 2, 3.
    Id id = next_id_++;
    registered.emplace(id, accelerator);
    return id;
}

std::optional<Shortcuts::Id> FakeShortcuts::id_of(const Accelerator& accelerator) const {
    for (const auto& [id, registered_accelerator] : registered) {
        if (registered_accelerator == accelerator) return id;
    }
    return std::nullopt;
}

void FakeShortcuts::send(Id id, KeyState state) {
    if (handler_) handler_(id, state);
}

std::optional<bool> FakeAutostart::is_enabled() {
    // query_fails takes precedence over enabled.
    if (query_fails) return std::nullopt;
    return enabled;
}

bool FakeAutostart::enable() {
    // Always succeeds, and writes counts both kinds of call, so enable then disable gives 2.
    ++writes;
    enabled = true;
    return true;
}

bool FakeAutostart::disable() {
    ++writes;
    enabled = false;
    return true;
}

bool FakeNotifier::notify(const std::string& title, const std::string& text) {
    shown.emplace_back(title, text);
    return true;
}

std::vector<DisplayMonitor> FakeMonitors::list() {
    // The lock lets a test replace the list from another thread while the code under test copies
    // it.
    std::lock_guard lock(mutex_);
    return displays_;
}

void FakeMonitors::set(std::vector<DisplayMonitor> displays) {
    std::lock_guard lock(mutex_);
    displays_ = std::move(displays);
}

}  // namespace vt::platform::fake
