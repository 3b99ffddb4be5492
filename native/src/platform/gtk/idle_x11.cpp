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

class DesktopKeepAwake final : public KeepAwake {
public:
    explicit DesktopKeepAwake(std::string app_name) : app_name_(std::move(app_name)) {}
    ~DesktopKeepAwake() override { release(); }

    // The ticker holds and releases; the main thread releases once more as the program ends.
    void hold() override {
        std::lock_guard lock(mutex_);
        if (cookie_ || x_suspended_) return;
        cookie_ = inhibit();
        if (cookie_) return;
        if (!display_) display_ = gtk::open_own_display();
        if (!has_screen_saver_extension(display_.get())) return;
        XScreenSaverSuspend(display_.get(), True);
        XFlush(display_.get());
        x_suspended_ = true;
    }

    void release() override {
        std::lock_guard lock(mutex_);
        if (cookie_) {
            gtk::VariantPtr done(call("UnInhibit", g_variant_new("(u)", *cookie_)));
            cookie_.reset();
        }
        if (x_suspended_) {
            XScreenSaverSuspend(display_.get(), False);
            XFlush(display_.get());
            x_suspended_ = false;
        }
    }

private:
    std::optional<std::uint32_t> inhibit() {
        gtk::VariantPtr reply(
            call("Inhibit", g_variant_new("(ss)", app_name_.c_str(), "A clock is on screen")));
        if (!reply) return std::nullopt;
        std::uint32_t cookie = 0;
        g_variant_get(reply.get(), "(u)", &cookie);
        return cookie;
    }

    // A missing provider or a failed call is the same to the caller: no inhibit. The connection is
    // kept, since the provider drops an inhibit when its connection closes.
    GVariant* call(const char* method, GVariant* args) {
        if (!bus_) bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (!bus_) {
            gtk::VariantPtr unused(g_variant_ref_sink(args));
            return nullptr;
        }
        return g_dbus_connection_call_sync(bus_.get(), kScreenSaverName, kScreenSaverPath, kScreenSaverName,
                                           method, args, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                           kBusTimeoutMs, nullptr, nullptr);
    }

    std::mutex mutex_;
    std::string app_name_;
    gtk::GObjectPtr<GDBusConnection> bus_;
    std::optional<std::uint32_t> cookie_;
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
