#pragma once
// Faces nobody can see draw nothing: a face window under other windows, every face while the display
// is off or the session locked. Their pages are hidden to the engine, and shown again, drawing the
// current time, as soon as they can be seen.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/sight.h"
#include "platform/window.h"
#include "platform/window_manager.h"

namespace vt::feeds {

struct OwnWindow {
    std::string label;
    std::uint64_t id = 0;  // the window system's id; 0 while it has none
};

// The ids of the face windows among `own` that nobody can see in `sight`. Where X's stacking is not the
// order on screen (`stacking_on_screen` false), no window counts as covering another.
std::unordered_set<std::uint64_t> unseen_faces(const platform::DesktopSight& sight,
                                               const std::vector<OwnWindow>& own, bool stacking_on_screen);

class FaceSight {
public:
    FaceSight(platform::Windows& windows, platform::WindowManager& window_manager)
        : windows_(windows), window_manager_(window_manager) {}

    // Hides the pages of the faces nobody can see and shows the others. One thread at a time. True
    // when the full-screen scan should look now: a page was shown or hidden (which starts or stops the
    // scan), or there are faces, nobody sees any (the scan then sleeps) and a window came, went, was
    // shown, hidden, resized or marked full screen: only such a change can bring a full-screen program.
    // A window dragged over hidden faces only moves, and asks for no scan.
    bool follow(const platform::DesktopSight& sight);

private:
    // What of a window can make it a full-screen program: all but its place.
    using Shape = std::tuple<std::uint64_t, platform::ClientKind, bool, bool, std::uint32_t, std::uint32_t>;
    // Notes the windows' shapes; true when they differ from the last ones.
    bool reshaped(const std::vector<platform::ClientWindow>& windows);

    platform::Windows& windows_;
    platform::WindowManager& window_manager_;
    // Whether each face window's page was last shown, by window id (a rebuilt window starts shown).
    std::map<std::uint64_t, bool> page_shown_;
    std::vector<Shape> shapes_;  // sorted
};

}  // namespace vt::feeds
