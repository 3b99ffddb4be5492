#pragma once
// The media players of the desktop session.

#include <memory>
#include <string>
#include <vector>

namespace vt::platform {

struct PlayerReading {
    std::string bus_name;  // such as "org.mpris.MediaPlayer2.vlc"
    std::string identity;  // the player's own name, such as "VLC media player"; may be empty
    std::string title;
    std::vector<std::string> artists;
    std::string status;  // "Playing", "Paused" or "Stopped"
};

class Media {
public:
    virtual ~Media() = default;
    // Every player that answered in time, by bus name. Each question has a time limit, so a hung
    // player costs a bounded wait and is left out. Any one thread.
    virtual std::vector<PlayerReading> players() = 0;
};

// MPRIS players on the session bus; defined in platform/gtk.
std::unique_ptr<Media> make_mpris_media();

}  // namespace vt::platform
