/*
 * Reads mutter's current display state over the session bus and turns it into the outputs Xwayland
 * would place. read_mutter_outputs first checks that the process owning
 * org.gnome.Mutter.DisplayConfig is the given compositor, then calls GetCurrentState.
 * outputs_of_state walks the logical monitors, takes each connector's current mode size from the
 * map current_mode_sizes builds from the physical monitors, and lets output_at swap and scale that
 * size. Each D-Bus method call waits at most kCallTimeoutMs, and a call that gets no reply is
 * reported as no answer.
 */
#include "mutter_outputs.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "gobject_ptr.h"

namespace vt::platform::gtk {

namespace {

// Applies to both the owner lookup and GetCurrentState; a reply slower than this is treated the
// same as a failed call.
constexpr int kCallTimeoutMs = 500;
constexpr const char* kDisplayConfig = "org.gnome.Mutter.DisplayConfig";
// Any other value, including 0 when the property is missing, is taken as the physical layout.
constexpr guint32 kLogicalLayout = 1;  // "layout-mode": sizes divided by the scale; 2 is physical

using ModeSize = std::pair<std::int32_t, std::int32_t>;

// The current mode's size of each monitor, by connector: a((ssss)a(siiddada{sv})a{sv}).
std::map<std::string, ModeSize> current_mode_sizes(GVariant* monitors) {
    // A monitor with no mode marked current gets no entry, and outputs_of_state then skips its
    // connector; if several modes claim to be current, the last one wins.
    std::map<std::string, ModeSize> sizes;
    GVariantIter monitor_iter;
    g_variant_iter_init(&monitor_iter, monitors);
    const gchar* connector = nullptr;
    GVariantIter* modes = nullptr;
    // The "&s" strings borrow from the variant, and g_variant_iter_loop frees the previous round's
    // `modes` iterator each time, so neither may be kept past its round.
    while (g_variant_iter_loop(&monitor_iter, "((&s&s&s&s)a(siiddada{sv})@a{sv})", &connector, nullptr,
                               nullptr, nullptr, &modes, nullptr)) {
        gint32 width = 0;
        gint32 height = 0;
        GVariant* properties = nullptr;
        while (g_variant_iter_loop(modes, "(&siiddad@a{sv})", nullptr, &width, &height, nullptr, nullptr,
                                   nullptr, &properties)) {
            gboolean current = FALSE;
            // g_variant_lookup fails when "is-current" is missing or not a boolean; both cases
            // count as not current.
            if (g_variant_lookup(properties, "is-current", "b", &current) && current)
                sizes[connector] = {width, height};
        }
    }
    return sizes;
}

// Where Xwayland puts a monitor of this mode: turned a quarter, its sides swap; in the logical layout
// its size is divided by its scale.
SessionOutput output_at(const std::string& connector, ModeSize mode, gint32 x, gint32 y, double scale,
                        guint32 transform, bool logical) {
    // Odd transforms are the quarter turns: a 1920x1080 mode at transform 1 is placed as
    // 1080x1920.
    auto [w, h] = mode;
    if (transform % 2 == 1) std::swap(w, h);
    // Example: a 2560x1440 mode at scale 1.5 becomes lround(1706.67) x 960 = 1707x960. A scale of
    // 0 or less leaves the size unscaled.
    if (logical && scale > 0) {
        w = static_cast<std::int32_t>(std::lround(w / scale));
        h = static_cast<std::int32_t>(std::lround(h / scale));
    }
    // Negative sizes are clamped to 0 before the cast, so they never wrap to huge unsigned values.
    return {connector, x, y, static_cast<std::uint32_t>(std::max(w, 0)),
            static_cast<std::uint32_t>(std::max(h, 0))};
}

// Children of the state: 0 is the serial (unused), 1 the physical monitors, 2 the logical
// monitors, 3 the global properties. Logical x and y are used as given in either layout mode.
std::vector<SessionOutput> outputs_of_state(GVariant* state) {
    VariantPtr monitors(g_variant_get_child_value(state, 1));
    VariantPtr logical_monitors(g_variant_get_child_value(state, 2));
    VariantPtr properties(g_variant_get_child_value(state, 3));
    guint32 layout_mode = 0;
    // If the property is absent, layout_mode stays 0 and the physical layout is used.
    g_variant_lookup(properties.get(), "layout-mode", "u", &layout_mode);
    const std::map<std::string, ModeSize> sizes = current_mode_sizes(monitors.get());

    std::vector<SessionOutput> outputs;
    GVariantIter logical_iter;
    g_variant_iter_init(&logical_iter, logical_monitors.get());
    gint32 x = 0;
    gint32 y = 0;
    double scale = 1.0;
    guint32 transform = 0;
    GVariantIter* specs = nullptr;
    while (g_variant_iter_loop(&logical_iter, "(iiduba(ssss)@a{sv})", &x, &y, &scale, &transform, nullptr,
                               &specs, nullptr)) {
        const gchar* connector = nullptr;
        // A logical monitor listing several connectors (mirroring) gives one output per connector,
        // all at the same x and y.
        while (g_variant_iter_loop(specs, "(&s&s&s&s)", &connector, nullptr, nullptr, nullptr)) {
            auto size = sizes.find(connector);
            // A connector with no current mode has no size and is left out.
            if (size == sizes.end()) continue;
            outputs.push_back(
                output_at(connector, size->second, x, y, scale, transform, layout_mode == kLogicalLayout));
        }
    }
    return outputs;
}

// The process that owns mutter's name; 0 where no process does, none where the bus gave no answer.
std::optional<guint32> owner_of_display_config(GDBusConnection* bus) {
    // There are three outcomes: the owner's process id, 0 when the name has no owner, and nullopt
    // for any other error, a timeout included.
    GError* error = nullptr;
    VariantPtr owner(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                 g_variant_new("(s)", kDisplayConfig), G_VARIANT_TYPE("(u)"),
                                                 G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error));
    if (!owner) {
        const bool unowned = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
        g_error_free(error);
        // The error is freed on both paths; only the "no owner" error is turned into an answer.
        return unowned ? std::optional<guint32>(0) : std::nullopt;
    }
    guint32 pid = 0;
    g_variant_get(owner.get(), "(u)", &pid);
    return pid;
}

}  // namespace

SessionReading read_mutter_outputs(std::int64_t compositor) {
    // If the session bus cannot be reached, an empty list is returned rather than "no answer".
    GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus) return std::vector<SessionOutput>{};
    std::optional<guint32> owner = owner_of_display_config(bus.get());
    if (!owner) return std::nullopt;
    // The owner's pid is compared with the compositor's id after promotion to 64 bits. Another
    // owner, or none (0), gives an empty list because mutter's outputs do not belong to this
    // compositor.
    if (*owner != compositor) return std::vector<SessionOutput>{};
    VariantPtr state(g_dbus_connection_call_sync(
        bus.get(), kDisplayConfig, "/org/gnome/Mutter/DisplayConfig", kDisplayConfig, "GetCurrentState",
        nullptr, G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, nullptr));
    // A failed or timed-out call returns nullopt, so the caller can ask again later.
    if (!state) return std::nullopt;
    return outputs_of_state(state.get());
}

}  // namespace vt::platform::gtk
