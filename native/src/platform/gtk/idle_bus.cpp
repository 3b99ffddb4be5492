// Idle time from a session service on the bus, where the display gives none: GNOME's idle monitor,
// and the freedesktop screen saver's session idle time (KDE). Both answer in milliseconds.
//
// A reading is one call, made on the reader's thread (the ticker's): it reads the idle time only while
// the screen saver runs or may start, at most every second or so.

#include <gio/gio.h>

#include <optional>

#include "platform/gtk/gobject_ptr.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

constexpr int kIdleCallTimeoutMs = 500;

struct IdleMethod {
    const char* name;
    const char* path;
    const char* interface;
    const char* method;
};

constexpr IdleMethod kMutterIdle{"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                 "org.gnome.Mutter.IdleMonitor", "GetIdletime"};
constexpr IdleMethod kScreenSaverIdle{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                      "org.freedesktop.ScreenSaver", "GetSessionIdleTime"};

std::optional<double> reply_milliseconds(GVariant* reply) {
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(t)"))) {
        guint64 ms = 0;
        g_variant_get(reply, "(t)", &ms);
        return static_cast<double>(ms) / 1000.0;
    }
    if (g_variant_is_of_type(reply, G_VARIANT_TYPE("(u)"))) {
        guint32 ms = 0;
        g_variant_get(reply, "(u)", &ms);
        return static_cast<double>(ms) / 1000.0;
    }
    return std::nullopt;
}

// A service that is not there answers with an error at once (the bus itself replies); one that does not
// know the method, the same. Either is no reading.
class BusIdleSource final : public IdleSource {
public:
    BusIdleSource(GDBusConnection* bus, const IdleMethod& method) : bus_(bus), method_(method) {}

    std::optional<double> seconds() override {
        gtk::VariantPtr reply(g_dbus_connection_call_sync(
            bus_.get(), method_.name, method_.path, method_.interface, method_.method, nullptr, nullptr,
            G_DBUS_CALL_FLAGS_NO_AUTO_START, kIdleCallTimeoutMs, nullptr, nullptr));
        if (!reply) return std::nullopt;
        return reply_milliseconds(reply.get());
    }

private:
    gtk::GObjectPtr<GDBusConnection> bus_;
    const IdleMethod& method_;
};

std::unique_ptr<IdleSource> make_bus_idle_source(const IdleMethod& method) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return nullptr;
    return std::make_unique<BusIdleSource>(bus, method);
}

}  // namespace

std::unique_ptr<IdleSource> make_mutter_idle_source() {
    return make_bus_idle_source(kMutterIdle);
}

std::unique_ptr<IdleSource> make_screen_saver_idle_source() {
    return make_bus_idle_source(kScreenSaverIdle);
}

}  // namespace vt::platform
