// Idle time from the X screen-saver extension, and keeping the display awake.
//
// Keep-awake never resets the X screen saver: that would zero the idle time the program's own
// screen saver waits for. It inhibits through org.freedesktop.ScreenSaver where a provider owns that
// name, else suspends the X screen saver, which holds until released or this connection closes.

#include <X11/extensions/scrnsaver.h>
#include <gio/gio.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/x_display.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

constexpr int kBusTimeoutMs = 500;
constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

bool has_screen_saver_extension(Display* display) {
    int event_base = 0;
    int error_base = 0;
    return display != nullptr && XScreenSaverQueryExtension(display, &event_base, &error_base);
}

class X11Idle final : public Idle {
public:
    X11Idle() : display_(gtk::open_own_display()) {
        if (!has_screen_saver_extension(display_.get())) display_.reset();
    }

    double seconds() override {
        if (!display_) return 0;
        XScreenSaverInfo info{};
        if (!XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), &info)) return 0;
        return static_cast<double>(info.idle) / 1000.0;
    }

private:
    gtk::DisplayPtr display_;
};

// The provider's owner is watched on the main thread: a provider that appears, or comes back after a
// restart, is asked again while the hold lasts, since an inhibit dies with the owner that granted it.
class DesktopKeepAwake final : public KeepAwake {
public:
    explicit DesktopKeepAwake(std::string app_name)
        : app_name_(std::move(app_name)), bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
        if (!bus_) return;
        name_watch_ =
            g_bus_watch_name_on_connection(bus_.get(), kScreenSaverName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                           on_appeared, on_vanished, this, nullptr);
    }
    ~DesktopKeepAwake() override {
        if (name_watch_) g_bus_unwatch_name(name_watch_);
        release();
    }

    // The ticker holds and releases; the main thread releases once more as the program ends.
    void hold() override {
        std::lock_guard lock(mutex_);
        wanted_ = true;
        keep_held();
    }

    void release() override {
        std::lock_guard lock(mutex_);
        wanted_ = false;
        if (inhibit_) {
            gtk::VariantPtr done(call(inhibit_->owner, "UnInhibit", g_variant_new("(u)", inhibit_->cookie)));
            inhibit_.reset();
        }
        if (x_suspended_) {
            XScreenSaverSuspend(display_.get(), False);
            XFlush(display_.get());
            x_suspended_ = false;
        }
    }

private:
    // A cookie is good only with the owner that gave it.
    struct Inhibit {
        std::string owner;
        std::uint32_t cookie = 0;
    };

    static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
        auto* awake = static_cast<DesktopKeepAwake*>(self);
        std::lock_guard lock(awake->mutex_);
        awake->owner_ = owner;
        awake->drop_stale_inhibit();
        if (awake->wanted_) awake->keep_held();
    }

    static void on_vanished(GDBusConnection*, const gchar*, gpointer self) {
        auto* awake = static_cast<DesktopKeepAwake*>(self);
        std::lock_guard lock(awake->mutex_);
        awake->owner_.clear();
        awake->drop_stale_inhibit();
        if (awake->wanted_) awake->keep_held();
    }

    // The owner that granted it has gone, and its inhibits with it: nothing to undo.
    void drop_stale_inhibit() {
        if (inhibit_ && inhibit_->owner != owner_) inhibit_.reset();
    }

    // Under the lock. Once the X screen saver is suspended it stays so until release: an inhibit
    // that comes later adds to it.
    void keep_held() {
        if (!inhibit_ && !owner_.empty()) inhibit_ = inhibit(owner_);
        if (inhibit_ || x_suspended_) return;
        if (!display_) display_ = gtk::open_own_display();
        if (!has_screen_saver_extension(display_.get())) return;
        XScreenSaverSuspend(display_.get(), True);
        XFlush(display_.get());
        x_suspended_ = true;
    }

    std::optional<Inhibit> inhibit(const std::string& owner) {
        gtk::VariantPtr reply(
            call(owner, "Inhibit", g_variant_new("(ss)", app_name_.c_str(), "A clock is on screen")));
        if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(u)"))) return std::nullopt;
        Inhibit held{owner};
        g_variant_get(reply.get(), "(u)", &held.cookie);
        return held;
    }

    // Calls go to the owner's unique name, so a cookie never reaches a provider that did not give it.
    // A failed call is the same to the caller as no provider. The connection is kept, since the
    // provider drops an inhibit when its connection closes.
    GVariant* call(const std::string& owner, const char* method, GVariant* args) {
        if (!bus_) {
            gtk::VariantPtr unused(g_variant_ref_sink(args));
            return nullptr;
        }
        return g_dbus_connection_call_sync(bus_.get(), owner.c_str(), kScreenSaverPath, kScreenSaverName,
                                           method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                           kBusTimeoutMs, nullptr, nullptr);
    }

    std::mutex mutex_;
    std::string app_name_;
    gtk::GObjectPtr<GDBusConnection> bus_;
    guint name_watch_ = 0;
    bool wanted_ = false;
    std::string owner_;  // the provider's unique bus name, empty while there is none
    std::optional<Inhibit> inhibit_;
    gtk::DisplayPtr display_;
    bool x_suspended_ = false;
};

}  // namespace

std::unique_ptr<Idle> make_x11_idle() {
    return std::make_unique<X11Idle>();
}

std::unique_ptr<KeepAwake> make_keep_awake(const std::string& app_name) {
    return std::make_unique<DesktopKeepAwake>(app_name);
}

}  // namespace vt::platform
