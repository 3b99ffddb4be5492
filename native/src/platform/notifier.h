#pragma once
// Desktop notifications.

#include <memory>
#include <string>

namespace vt::platform {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows a notification; false when no notification service took it.
    virtual bool notify(const std::string& title, const std::string& text) = 0;
};

// Freedesktop notifications through libnotify; defined in platform/gtk. `desktop_id` is the installed
// desktop entry's id without ".desktop", which is also the name of the installed icon.
std::unique_ptr<Notifier> make_libnotify_notifier(const std::string& app_name, const std::string& desktop_id);

}  // namespace vt::platform
