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

// Freedesktop notifications through libnotify; defined in platform/gtk.
std::unique_ptr<Notifier> make_libnotify_notifier(const std::string& app_name);

}  // namespace vt::platform
