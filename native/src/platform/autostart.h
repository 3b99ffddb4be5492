#pragma once
// Starting the program with the user's login.

#include <memory>
#include <optional>
#include <string>

namespace vt::platform {

class Autostart {
public:
    virtual ~Autostart() = default;
    // Whether the program starts at login; none when that cannot be found out.
    virtual std::optional<bool> is_enabled() = 0;
    // Registers the program to start at login with the argument "--autostart".
    virtual bool enable() = 0;
    virtual bool disable() = 0;
};

// An XDG autostart entry named `file_name` in $XDG_CONFIG_HOME/autostart that starts `program`;
// defined in platform/gtk.
std::unique_ptr<Autostart> make_xdg_autostart(const std::string& file_name, const std::string& program);

}  // namespace vt::platform
