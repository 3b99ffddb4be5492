// Other programs' idle inhibits, as GNOME's session manager keeps them (and the session managers that
// share its interface): a video player asks it not to let the session go idle. Under mutter the idle
// time counts on regardless, so the program's own screen saver has to ask.
//
// The session manager is read only when the saver would start, and only again after it told of a
// change (an inhibitor added or removed, its owner gone or come): while nothing changes, no call.

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/idle_inhibit_names.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

constexpr int kInhibitorCallTimeoutMs = 500;

class GnomeIdleInhibits final : public IdleInhibits {
public:
    // On the main thread, whose loop then follows the changes.
    explicit GnomeIdleInhibits(std::string app_name)
        : app_name_(std::move(app_name)), bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (!bus_) return;
        const std::array<const char*, 2> signals{"InhibitorAdded", "InhibitorRemoved"};
        for (std::size_t i = 0; i < signals.size(); ++i)
            subscriptions_[i] = g_dbus_connection_signal_subscribe(
                bus_.get(), gtk::kGnomeSessionName, gtk::kGnomeSessionName, signals[i],
                gtk::kGnomeSessionPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_change, this, nullptr);
        name_watch_ =
            g_bus_watch_name_on_connection(bus_.get(), gtk::kGnomeSessionName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_owner, on_gone, this, nullptr);
    }
    ~GnomeIdleInhibits() override {
        if (name_watch_) g_bus_unwatch_name(name_watch_);
        for (guint subscription : subscriptions_)
            if (subscription) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription);
    }

    bool held_by_others() override {
        if (!bus_) return false;
        // Cleared before the reading, so a change during it brings another. A session manager too
        // busy to answer any call of the reading in time has not told: the last answer stands, and the
        // next pass asks again.
        if (stale_.exchange(false)) {
            late_ = false;
            bool held = read_held_by_others();
            if (late_) {
                stale_ = true;
            } else {
                held_ = held;
            }
        }
        return held_;
    }

private:
    static void on_change(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                          gpointer self) {
        static_cast<GnomeIdleInhibits*>(self)->stale_ = true;
    }
    static void on_owner(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
        static_cast<GnomeIdleInhibits*>(self)->stale_ = true;
    }
    static void on_gone(GDBusConnection*, const gchar*, gpointer self) {
        static_cast<GnomeIdleInhibits*>(self)->stale_ = true;
    }

    // No session manager, or one that does not list its inhibitors: nothing to tell.
    bool read_held_by_others() {
        gtk::VariantPtr reply(
            call(gtk::kGnomeSessionPath, gtk::kGnomeSessionName, "GetInhibitors", G_VARIANT_TYPE("(ao)")));
        if (!reply) return false;
        GVariantIter* paths = nullptr;
        g_variant_get(reply.get(), "(ao)", &paths);
        const gchar* path = nullptr;
        bool held = false;
        while (!held && g_variant_iter_next(paths, "&o", &path)) held = another_programs_idle_inhibit(path);
        g_variant_iter_free(paths);
        return held;
    }

    // The keep-awake's own inhibits carry the program's name and reason, whichever interface they came by.
    bool another_programs_idle_inhibit(const char* path) {
        std::optional<std::uint32_t> flags = inhibitor_flags(path);
        if (!flags || !(*flags & gtk::kGnomeInhibitIdle)) return false;
        return inhibitor_text(path, "GetAppId") != app_name_ ||
               inhibitor_text(path, "GetReason") != gtk::kKeepAwakeReason;
    }

    std::optional<std::uint32_t> inhibitor_flags(const char* path) {
        gtk::VariantPtr reply(call(path, gtk::kGnomeInhibitorInterface, "GetFlags", G_VARIANT_TYPE("(u)")));
        if (!reply) return std::nullopt;  // gone since the list was read
        std::uint32_t flags = 0;
        g_variant_get(reply.get(), "(u)", &flags);
        return flags;
    }

    std::string inhibitor_text(const char* path, const char* method) {
        gtk::VariantPtr reply(call(path, gtk::kGnomeInhibitorInterface, method, G_VARIANT_TYPE("(s)")));
        if (!reply) return {};
        const gchar* text = nullptr;
        g_variant_get(reply.get(), "(&s)", &text);
        return text;
    }

    GVariant* call(const char* path, const char* interface, const char* method, const GVariantType* reply) {
        GError* error = nullptr;
        GVariant* answer = g_dbus_connection_call_sync(
            bus_.get(), gtk::kGnomeSessionName, path, interface, method, nullptr, reply,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kInhibitorCallTimeoutMs, nullptr, &error);
        if (error) {
            late_ = late_ || g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
            g_error_free(error);
        }
        return answer;
    }

    std::string app_name_;
    gtk::GObjectPtr<GDBusConnection> bus_;
    std::array<guint, 2> subscriptions_{};
    guint name_watch_ = 0;
    std::atomic<bool> stale_ = true;  // a change came since the last reading
    bool held_ = false;               // the last reading; the reader's thread only
    bool late_ = false;               // a call of this reading timed out; the reader's thread only
};

}  // namespace

std::unique_ptr<IdleInhibits> make_session_idle_inhibits(const std::string& app_name) {
    return std::make_unique<GnomeIdleInhibits>(app_name);
}

}  // namespace vt::platform
