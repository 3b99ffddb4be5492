// Keeping the display awake: an inhibit from each session service that takes one and is there, else
// suspending the X screen saver.
//
// The freedesktop screen saver (KDE, Xfce and other screen lockers) takes an inhibit of its own; GNOME
// honours only its session manager's inhibit with the idle flag, whose InhibitedActions its idle
// monitor follows. Keep-awake never resets the X screen saver: that would zero the idle time the
// program's own screen saver waits for.

#include <gio/gio.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/idle_inhibit_names.h"
#include "platform/gtk/x_display.h"
#include "platform/gtk/x_screen_saver.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

constexpr int kInhibitCallTimeoutMs = 500;

// A session service that takes inhibits, and how to ask it and let go.
struct InhibitService {
    const char* name;
    const char* path;
    const char* interface;
    const char* uninhibit;
    GVariant* (*inhibit_args)(const std::string& app_name);
};

GVariant* screen_saver_args(const std::string& app_name) {
    return g_variant_new("(ss)", app_name.c_str(), gtk::kKeepAwakeReason);
}

// No toplevel window: the hold is the program's, not one window's.
GVariant* gnome_session_args(const std::string& app_name) {
    return g_variant_new("(susu)", app_name.c_str(), 0U, gtk::kKeepAwakeReason, gtk::kGnomeInhibitIdle);
}

constexpr InhibitService kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", "UnInhibit", screen_saver_args};
constexpr InhibitService kGnomeSession{gtk::kGnomeSessionName, gtk::kGnomeSessionPath, gtk::kGnomeSessionName,
                                       "Uninhibit", gnome_session_args};

class DesktopKeepAwake;

// One service's owner and the inhibit it granted. A cookie is good only with the owner that gave it,
// and an inhibit dies with that owner.
struct InhibitProvider {
    InhibitProvider(const InhibitService& service, DesktopKeepAwake& keep_awake)
        : service(&service), keep_awake(&keep_awake) {}

    const InhibitService* service;
    DesktopKeepAwake* keep_awake;
    guint name_watch = 0;
    std::string owner;  // the service's unique bus name, empty while there is none
    std::optional<std::uint32_t> cookie;
    std::string cookie_owner;
};

// The owners are watched on the main thread: a service that appears, or comes back after a restart,
// is asked again while the hold lasts.
class DesktopKeepAwake final : public KeepAwake {
public:
    explicit DesktopKeepAwake(std::string app_name)
        : app_name_(std::move(app_name)),
          bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)),
          providers_{InhibitProvider(kScreenSaver, *this), InhibitProvider(kGnomeSession, *this)} {
        if (!bus_) return;
        for (InhibitProvider& provider : providers_)
            provider.name_watch = g_bus_watch_name_on_connection(bus_.get(), provider.service->name,
                                                                 G_BUS_NAME_WATCHER_FLAGS_NONE, on_appeared,
                                                                 on_vanished, &provider, nullptr);
    }
    ~DesktopKeepAwake() override {
        for (InhibitProvider& provider : providers_)
            if (provider.name_watch) g_bus_unwatch_name(provider.name_watch);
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
        for (InhibitProvider& provider : providers_) {
            if (!provider.cookie) continue;
            gtk::VariantPtr done(call(provider.cookie_owner, *provider.service, provider.service->uninhibit,
                                      g_variant_new("(u)", *provider.cookie)));
            provider.cookie.reset();
        }
        if (x_suspended_) {
            XScreenSaverSuspend(display_.get(), False);
            XFlush(display_.get());
            x_suspended_ = false;
        }
    }

private:
    static void on_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
        follow_owner(*static_cast<InhibitProvider*>(data), owner);
    }

    static void on_vanished(GDBusConnection*, const gchar*, gpointer data) {
        follow_owner(*static_cast<InhibitProvider*>(data), "");
    }

    // An owner that has gone took its inhibit with it: nothing to undo.
    static void follow_owner(InhibitProvider& provider, const char* owner) {
        DesktopKeepAwake& self = *provider.keep_awake;
        std::lock_guard lock(self.mutex_);
        provider.owner = owner;
        if (provider.cookie && provider.cookie_owner != provider.owner) provider.cookie.reset();
        if (self.wanted_) self.keep_held();
    }

    // Under the lock. Once the X screen saver is suspended it stays so until release: an inhibit
    // that comes later adds to it.
    void keep_held() {
        bool inhibited = false;
        for (InhibitProvider& provider : providers_) {
            if (!provider.cookie && !provider.owner.empty()) inhibit(provider);
            inhibited = inhibited || provider.cookie;
        }
        if (inhibited || x_suspended_) return;
        if (!display_) display_ = gtk::open_own_display();
        if (!gtk::has_screen_saver_extension(display_.get())) return;
        XScreenSaverSuspend(display_.get(), True);
        XFlush(display_.get());
        x_suspended_ = true;
    }

    void inhibit(InhibitProvider& provider) {
        gtk::VariantPtr reply(
            call(provider.owner, *provider.service, "Inhibit", provider.service->inhibit_args(app_name_)));
        if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(u)"))) return;
        std::uint32_t cookie = 0;
        g_variant_get(reply.get(), "(u)", &cookie);
        provider.cookie = cookie;
        provider.cookie_owner = provider.owner;
    }

    // Calls go to the owner's unique name, so a cookie never reaches a provider that did not give it.
    // A failed call is the same to the caller as no provider. The connection is kept, since a provider
    // drops an inhibit when its connection closes.
    GVariant* call(const std::string& owner, const InhibitService& service, const char* method,
                   GVariant* args) {
        if (!bus_) {
            gtk::VariantPtr unused(g_variant_ref_sink(args));
            return nullptr;
        }
        return g_dbus_connection_call_sync(bus_.get(), owner.c_str(), service.path, service.interface, method,
                                           args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                           kInhibitCallTimeoutMs, nullptr, nullptr);
    }

    std::mutex mutex_;
    std::string app_name_;
    gtk::GObjectPtr<GDBusConnection> bus_;
    bool wanted_ = false;
    std::array<InhibitProvider, 2> providers_;
    gtk::DisplayPtr display_;
    bool x_suspended_ = false;
};

}  // namespace

std::unique_ptr<KeepAwake> make_keep_awake(const std::string& app_name) {
    return std::make_unique<DesktopKeepAwake>(app_name);
}

}  // namespace vt::platform
