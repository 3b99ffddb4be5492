/*
 * Reports what the MPRIS players play as a "media" desk payload, sent only when it changes.
 * media_round checks the media setting and that a face window exists, asks the players, picks one
 * with now_playing and passes it to a MediaReporter, which decides whether anything goes out.
 * start_media_thread runs that round every 3 s on a gated thread, which sleeps until the next
 * change whenever the round returns false.
 */
#include "feeds/media.h"

#include <chrono>

#include "platform/utf8.h"
#include "wins/face_window_plan.h"

namespace vt::feeds {

namespace {

constexpr std::string_view kPlayerPrefix = "org.mpris.MediaPlayer2.";

// Empty names are skipped, so ["A", "", "B"] gives "A, B".
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        if (name.empty()) continue;
        if (!text.empty()) text += ", ";
        text += name;
    }
    return text;
}

}  // namespace

std::string player_app_name(const platform::PlayerReading& player) {
    if (!player.identity.empty()) return player.identity;
    std::string_view name = player.bus_name;
    if (name.starts_with(kPlayerPrefix)) name.remove_prefix(kPlayerPrefix.size());
    // Without a dot, find gives npos and the whole remaining name is kept.
    return std::string(name.substr(0, name.find('.')));
}

std::optional<MediaNow> now_playing(const std::vector<platform::PlayerReading>& players) {
    for (const platform::PlayerReading& player : players) {
        // Paused or stopped players, and those with no title, are passed over.
        if (player.status != "Playing" || player.title.empty()) continue;
        // Each text is made valid UTF-8 first, since nlohmann::json throws when it dumps invalid
        // UTF-8.
        return MediaNow{platform::to_valid_utf8(player.title),
                        platform::to_valid_utf8(joined(player.artists)),
                        platform::to_valid_utf8(player_app_name(player)), true};
    }
    return std::nullopt;
}

nlohmann::json media_now_json(const MediaNow& now) {
    return {{"title", now.title}, {"artist", now.artist}, {"app", now.app}, {"playing", now.playing}};
}

std::optional<nlohmann::json> MediaReporter::report(const std::optional<MediaNow>& now) {
    // The first report goes out even when nothing plays, as a null "now".
    bool first = !sent_;
    sent_ = true;
    if (!first && now == last_) return std::nullopt;
    last_ = now;
    return nlohmann::json{{"t", "media"}, {"now", now ? media_now_json(*now) : nlohmann::json(nullptr)}};
}

bool media_round(App& app, platform::Windows& windows, platform::Media& media, MediaReporter& reporter,
                 FeedEffects& effects) {
    bool wanted = with_lock(app.settings, [](const Settings& s) { return s.widgets.media; });
    // Returning false lets the gated thread sleep until the next change.
    if (!wanted || !wins::any_face_window(windows.labels())) return false;
    if (std::optional<nlohmann::json> payload = reporter.report(now_playing(media.players())))
        effects.emit_desk(*payload);
    return true;
}

void start_media_thread(AppHandle app, platform::Windows& windows, platform::Media& media,
                        MediaReporter& reporter, FeedEffects& effects, const Changes& changes) {
    // Only the app handle is copied; windows, media, reporter and effects are captured by
    // reference and must live as long as the thread.
    start_gated_thread("media", std::chrono::milliseconds(3000), changes,
                       [app, &windows, &media, &reporter, &effects] {
                           return media_round(*app, windows, media, reporter, effects);
                       });
}

}  // namespace vt::feeds
