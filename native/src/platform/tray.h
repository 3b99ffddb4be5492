#pragma once
// The icon in the notification area, with its tooltip and menu.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt::platform {

struct MenuEntry {
    enum class Kind { item, check, submenu, separator };
    Kind kind = Kind::item;
    std::string id;  // reported when the entry is chosen; empty for separators
    std::string text;
    bool enabled = true;
    bool checked = false;             // check entries only
    std::vector<MenuEntry> children;  // submenus only
    bool operator==(const MenuEntry&) const = default;
};

class Tray {
public:
    virtual ~Tray() = default;
    // Shows the icon. `png` is the icon picture; a left click reports `on_activate`, the menu opens on
    // the right button and reports the chosen entry's id to `on_choose`. Both run on the main thread.
    // False when the icon cannot be shown at all.
    virtual bool create(const std::string& png, const std::string& tooltip,
                        const std::vector<MenuEntry>& menu,
                        std::function<void(const std::string& id)> on_choose,
                        std::function<void()> on_activate) = 0;
    // Replace the whole menu or tooltip; setting a check state never reports a choice.
    virtual void set_menu(const std::vector<MenuEntry>& menu) = 0;
    virtual void set_tooltip(const std::string& text) = 0;
};

// The StatusNotifierItem icon with an XEmbed fallback; defined in platform/gtk. Main thread only.
std::unique_ptr<Tray> make_status_notifier_tray();

}  // namespace vt::platform
