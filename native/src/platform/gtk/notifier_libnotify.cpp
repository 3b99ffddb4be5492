// Desktop notifications through libnotify (org.freedesktop.Notifications).

#include <libnotify/notify.h>

#include <mutex>

#include "platform/gtk/gobject_ptr.h"
#include "platform/notifier.h"

namespace vt::platform {

namespace {

class LibnotifyNotifier final : public Notifier {
public:
    LibnotifyNotifier(const std::string& app_name, const std::string& desktop_id)
        : app_name_(app_name), desktop_id_(desktop_id) {}
    ~LibnotifyNotifier() override {
        if (notify_is_initted()) notify_uninit();
    }

    // libnotify's calls block on the bus and its state is global: one caller at a time.
    bool notify(const std::string& title, const std::string& text) override {
        std::lock_guard lock(mutex_);
        if (!notify_is_initted() && !notify_init(app_name_.c_str())) return false;
        const std::string body = server_takes_markup() ? escaped(text) : text;
        // The installed icon and desktop entry let the server show our icon and group our notifications.
        gtk::GObjectPtr<NotifyNotification> note(
            notify_notification_new(title.c_str(), body.c_str(), desktop_id_.c_str()));
        notify_notification_set_hint(note.get(), "desktop-entry", g_variant_new_string(desktop_id_.c_str()));
        return notify_notification_show(note.get(), nullptr);
    }

private:
    // Asked each time: the server may have been replaced by another since the last notification.
    static bool server_takes_markup() {
        GList* caps = notify_get_server_caps();
        bool markup =
            g_list_find_custom(caps, "body-markup", reinterpret_cast<GCompareFunc>(g_strcmp0)) != nullptr;
        g_list_free_full(caps, g_free);
        return markup;
    }

    // A server that takes markup reads the body as markup: our text must show as written.
    static std::string escaped(const std::string& text) {
        gtk::GCharPtr safe(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
        return safe.get();
    }

    std::string app_name_;
    std::string desktop_id_;
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Notifier> make_libnotify_notifier(const std::string& app_name,
                                                  const std::string& desktop_id) {
    return std::make_unique<LibnotifyNotifier>(app_name, desktop_id);
}

}  // namespace vt::platform
