#pragma once
// What is playing, for the faces' widget box: the "desk" payload of kind "media", sent on change.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "feeds/effects.h"
#include "feeds/periodic.h"
#include "platform/media.h"
#include "platform/window.h"
#include "state/app.h"

namespace vt::feeds {

struct MediaNow {
    std::string title;   // never empty
    std::string artist;  // the artists joined by ", "; may be empty
    std::string app;     // the player's name
    bool playing = true;
    bool operator==(const MediaNow&) const = default;
};

// The player's own name, else its bus name without the MPRIS prefix and any instance suffix
// ("org.mpris.MediaPlayer2.vlc.instance42" gives "vlc").
std::string player_app_name(const platform::PlayerReading& player);

// The first player (by bus name) that plays something with a title; none when nothing plays.
std::optional<MediaNow> now_playing(const std::vector<platform::PlayerReading>& players);

// {"title", "artist", "app", "playing"}.
nlohmann::json media_now_json(const MediaNow& now);

// The feed's memory of what it reported last: the first report always goes out, later ones only
// when the title, artist or player changed, or playing began or stopped.
class MediaReporter {
public:
    // The payload {"t": "media", "now": … or null} to send, or none.
    std::optional<nlohmann::json> report(const std::optional<MediaNow>& now);

private:
    std::optional<MediaNow> last_;
    bool sent_ = false;
};

// One round: asks the players and reports, only while the media widget is on and a face shows;
// false when it did not ask.
bool media_round(App& app, platform::Windows& windows, platform::Media& media, MediaReporter& reporter,
                 FeedEffects& effects);

// The feed's plain thread: one round every 3 s while it asks, asleep until the next change otherwise.
void start_media_thread(AppHandle app, platform::Windows& windows, platform::Media& media,
                        MediaReporter& reporter, FeedEffects& effects, const Changes& changes);

}  // namespace vt::feeds
