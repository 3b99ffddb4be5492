#pragma once
// Test doubles of the tray, shortcuts, start at login, notifications, monitors and the window manager.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/autostart.h"
#include "platform/monitors.h"
#include "platform/notifier.h"
#include "platform/shortcuts.h"
#include "platform/tray.h"
#include "platform/window_manager.h"

namespace vt::platform::fake {

class FakeTray final : public Tray {
public:
    bool create(const std::string& png, const std::string& tooltip, const std::vector<MenuEntry>& menu,
                std::function<void(const std::string&)> on_choose,
                std::function<void()> on_activate) override;
    void set_menu(const std::vector<MenuEntry>& menu) override;
    void set_tooltip(const std::string& text) override;

    // Chooses an entry or clicks the icon as the user would.
    void choose(const std::string& id);
    void activate();

    bool created = false;
    bool fail_create = false;
    std::vector<MenuEntry> menu;
    std::string tooltip;
    int menu_updates = 0;

private:
    std::function<void(const std::string&)> on_choose_;
    std::function<void()> on_activate_;
};

class FakeShortcuts final : public Shortcuts {
public:
    void set_handler(Handler handler) override { handler_ = std::move(handler); }
    void unregister_all() override { registered.clear(); }
    std::optional<Id> register_shortcut(const Accelerator& accelerator) override;

    // Sends a key event as the window system would.
    void send(Id id, KeyState state);
    // The id a registered combination got, if any.
    std::optional<Id> id_of(const Accelerator& accelerator) const;

    std::vector<Accelerator> taken_elsewhere;  // combinations another program holds
    std::map<Id, Accelerator> registered;

private:
    Handler handler_;
    Id next_id_ = 1;
};

class FakeAutostart final : public Autostart {
public:
    std::optional<bool> is_enabled() override;
    bool enable() override;
    bool disable() override;

    bool enabled = false;
    bool query_fails = false;
    int writes = 0;  // enable and disable calls
};

class FakeNotifier final : public Notifier {
public:
    bool notify(const std::string& title, const std::string& text) override;
    std::vector<std::pair<std::string, std::string>> shown;
};

class FakeMonitors final : public Monitors {
public:
    std::vector<DisplayMonitor> list() override;
    void set(std::vector<DisplayMonitor> displays);

private:
    std::mutex mutex_;
    std::vector<DisplayMonitor> displays_;
};

class FakeWindowManager final : public WindowManager {
public:
    std::string name() override { return announced; }
    std::string announced = "Openbox";
};

}  // namespace vt::platform::fake
