// Media players on the session bus (MPRIS). Every call is synchronous with a time limit of its own,
// so a player that never answers holds this thread for at most that long and is then skipped.

#include <gio/gio.h>

#include <algorithm>
#include <optional>

#include "platform/gtk/gobject_ptr.h"
#include "platform/media.h"

namespace vt::platform {

namespace {

// Each call waits at most this long, so a reading costs at most one ListNames, one GetAll per
// player and one Identity per playing player: with three players, one playing, all stalled, 1 + 3
// + 1 = 5 calls, at most 2.5 s.
constexpr int kCallTimeoutMs = 500;
// The trailing dot means only names under this prefix match, not the bare prefix itself.
constexpr std::string_view kPlayerPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

std::string string_of(GVariant* value) {
    // A missing value, or one of another type, reads as empty rather than failing the reading.
    if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return {};
    return g_variant_get_string(value, nullptr);
}

// xesam:artist is a list of names; some players send one plain string instead.
std::vector<std::string> artists_of(GVariant* value) {
    if (value == nullptr) return {};
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) return {string_of(value)};
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_STRING_ARRAY)) return {};
    std::vector<std::string> names;
    gsize count = 0;
    // The returned array holds the variant's own strings, so each is copied into the vector before
    // only the array is freed.
    const gchar** items = g_variant_get_strv(value, &count);
    for (gsize i = 0; i < count; ++i) names.emplace_back(items[i]);
    g_free(items);
    return names;
}

class MprisMedia final : public Media {
public:
    std::vector<PlayerReading> players() override {
        // The connection is asked for lazily, and again on every reading until one succeeds; with
        // no session bus each reading is empty.
        if (!bus_) bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (!bus_) return {};
        std::vector<PlayerReading> found;
        for (const std::string& name : player_names()) {
            // A player whose GetAll fails or times out is left out rather than reported blank.
            if (std::optional<PlayerReading> player = read_player(name)) found.push_back(std::move(*player));
        }
        return found;
    }

private:
    gtk::VariantPtr call(const std::string& name, const char* path, const char* interface, const char* method,
                         GVariant* args, const GVariantType* reply_type) {
        // NO_AUTO_START keeps a call from launching a service that is not running; a failure, or a
        // reply not of reply_type, comes back as a null pointer, with the error dropped.
        return gtk::VariantPtr(g_dbus_connection_call_sync(bus_.get(), name.c_str(), path, interface, method,
                                                           args, reply_type, G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                           kCallTimeoutMs, nullptr, nullptr));
    }

    std::vector<std::string> player_names() {
        gtk::VariantPtr reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                     "ListNames", nullptr, G_VARIANT_TYPE("(as)"));
        if (!reply) return {};
        std::vector<std::string> names;
        // The reply was checked as (as), so child 0 is the string array.
        gtk::VariantPtr list(g_variant_get_child_value(reply.get(), 0));
        gsize count = 0;
        const gchar** items = g_variant_get_strv(list.get(), &count);
        for (gsize i = 0; i < count; ++i) {
            if (std::string_view(items[i]).starts_with(kPlayerPrefix)) names.emplace_back(items[i]);
        }
        g_free(items);
        // Sorting keeps the order of players the same from one reading to the next, whatever order
        // the bus lists names in.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::optional<PlayerReading> read_player(const std::string& name) {
        gtk::VariantPtr reply =
            call(name, kObjectPath, "org.freedesktop.DBus.Properties", "GetAll",
                 g_variant_new("(s)", "org.mpris.MediaPlayer2.Player"), G_VARIANT_TYPE("(a{sv})"));
        if (!reply) return std::nullopt;
        gtk::VariantPtr properties(g_variant_get_child_value(reply.get(), 0));
        PlayerReading player;
        player.bus_name = name;
        // Any type is accepted here; string_of turns a non-string status into "", which is never
        // "Playing".
        gtk::VariantPtr status(g_variant_lookup_value(properties.get(), "PlaybackStatus", nullptr));
        player.status = string_of(status.get());
        gtk::VariantPtr metadata(
            g_variant_lookup_value(properties.get(), "Metadata", G_VARIANT_TYPE_VARDICT));
        if (metadata) {
            gtk::VariantPtr title(g_variant_lookup_value(metadata.get(), "xesam:title", nullptr));
            player.title = string_of(title.get());
            gtk::VariantPtr artist(g_variant_lookup_value(metadata.get(), "xesam:artist", nullptr));
            player.artists = artists_of(artist.get());
        }
        // Only a playing player can be reported, so only its name is worth a second call.
        if (player.status == "Playing") player.identity = identity(name);
        return player;
    }

    std::string identity(const std::string& name) {
        gtk::VariantPtr reply =
            call(name, kObjectPath, "org.freedesktop.DBus.Properties", "Get",
                 g_variant_new("(ss)", "org.mpris.MediaPlayer2", "Identity"), G_VARIANT_TYPE("(v)"));
        if (!reply) return {};
        gtk::VariantPtr boxed(g_variant_get_child_value(reply.get(), 0));
        // Get answers (v), so the value is unboxed twice: child 0 is the variant, and
        // g_variant_get_variant gives the value inside it.
        gtk::VariantPtr value(g_variant_get_variant(boxed.get()));
        return string_of(value.get());
    }

    gtk::GObjectPtr<GDBusConnection> bus_;
};

}  // namespace

std::unique_ptr<Media> make_mpris_media() {
    return std::make_unique<MprisMedia>();
}

}  // namespace vt::platform
