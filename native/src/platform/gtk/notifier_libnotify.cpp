// Desktop notifications through libnotify (org.freedesktop.Notifications).

#include <libnotify/notify.h>

#include <mutex>

#include "platform/gtk/gobject_ptr.h"
#include "platform/notifier.h"

namespace vt::platform {

namespace {

class LibnotifyNotifier final : public Notifier {
public:
    explicit LibnotifyNotifier(const std::string& app_name) : app_name_(app_name) {}
    ~LibnotifyNotifier() override {
        if (notify_is_initted()) notify_uninit();
    }

    // libnotify's calls block on the bus and its state is global: one caller at a time.
    bool notify(const std::string& title, const std::string& text) override {
        std::lock_guard lock(mutex_);
        if (!notify_is_initted() && !notify_init(app_name_.c_str())) return false;
        gtk::GObjectPtr<NotifyNotification> note(
            notify_notification_new(title.c_str(), text.c_str(), nullptr));
        return notify_notification_show(note.get(), nullptr);
    }

private:
    std::string app_name_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Notifier> make_libnotify_notifier(const std::string& app_name) {
    return std::make_unique<LibnotifyNotifier>(app_name);
}

}  // namespace vt::platform
