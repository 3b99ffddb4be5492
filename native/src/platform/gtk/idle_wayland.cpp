// Idle time from the compositor's ext-idle-notify-v1, where it offers it (wlroots compositors), on a
// Wayland connection of the program's own that serves nothing else: the windows stay on X11.
//
// The protocol tells only that the seat has had no input for a set time ("idled") and that input came
// back ("resumed"). With a one-second notice, the idle time is that second plus the time since the
// "idled" event was read, and 0 before it. Events are read when the idle time is: the ticker reads it
// at least every two seconds while the screen saver may start, which bounds how late an "idled" is seen.

#include <poll.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "ext-idle-notify-v1-client-protocol.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

using IdleClock = std::chrono::steady_clock;

constexpr std::uint32_t kNoticeMs = 1000;

class WaylandIdleSource final : public IdleSource {
public:
    explicit WaylandIdleSource(wl_display* display) : display_(display) {}
    ~WaylandIdleSource() override {
        if (notification_) ext_idle_notification_v1_destroy(notification_);
        if (notifier_) ext_idle_notifier_v1_destroy(notifier_);
        if (seat_) wl_seat_destroy(seat_);
        if (registry_) wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }

    // Binds the first seat and the notifier; false where the compositor offers no notifier.
    bool start() {
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        if (wl_display_roundtrip(display_) < 0 || !seat_ || !notifier_) return false;
        notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, kNoticeMs, seat_);
        ext_idle_notification_v1_add_listener(notification_, &kNotificationListener, this);
        return wl_display_roundtrip(display_) >= 0;
    }

    std::optional<double> seconds() override {
        if (!read_events()) return std::nullopt;
        if (!idled_at_) return 0.0;
        std::chrono::duration<double> since = IdleClock::now() - *idled_at_;
        return kNoticeMs / 1000.0 + since.count();
    }

private:
    static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t) {
        auto* self = static_cast<WaylandIdleSource*>(data);
        if (!self->seat_ && std::strcmp(interface, wl_seat_interface.name) == 0) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (!self->notifier_ && std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
            self->notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        }
    }
    static void on_global_remove(void*, wl_registry*, std::uint32_t) {}

    static void on_idled(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleSource*>(data)->idled_at_ = IdleClock::now();
    }
    static void on_resumed(void* data, ext_idle_notification_v1*) {
        static_cast<WaylandIdleSource*>(data)->idled_at_.reset();
    }

    static constexpr wl_registry_listener kRegistryListener{on_global, on_global_remove};
    static constexpr ext_idle_notification_v1_listener kNotificationListener{on_idled, on_resumed};

    // Dispatches what has arrived without waiting; false once the connection is broken.
    bool read_events() {
        while (wl_display_prepare_read(display_) != 0)
            if (wl_display_dispatch_pending(display_) < 0) return false;
        wl_display_flush(display_);
        pollfd ready{wl_display_get_fd(display_), POLLIN, 0};
        if (poll(&ready, 1, 0) > 0) {
            if (wl_display_read_events(display_) < 0) return false;
        } else {
            wl_display_cancel_read(display_);
        }
        return wl_display_dispatch_pending(display_) >= 0;
    }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    std::optional<IdleClock::time_point> idled_at_;
};

}  // namespace

// Only a session that names its Wayland display has one: the library would otherwise try "wayland-0".
std::unique_ptr<IdleSource> make_wayland_idle_source() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (!name || !*name) return nullptr;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return nullptr;
    auto source = std::make_unique<WaylandIdleSource>(display);
    if (!source->start()) return nullptr;
    return source;
}

}  // namespace vt::platform
