/*
 * Finds the face windows nobody can see and sets their pages' visibility to match. follow lists
 * the program's windows on the main thread and asks unseen_faces for the hidden ones. It records
 * each face's state in page_shown_ and compares sorted window shapes with shapes_ to decide
 * whether the full-screen scan should look.
 */
#include "feeds/face_sight.h"

#include <algorithm>

#include "feeds/fullscreen.h"
#include "platform/loop.h"
#include "wins/face_window_plan.h"
#include "wins/face_windows.h"

namespace vt::feeds {

namespace {

// The mini clock and the identify overlays are transparent: what lies under them still shows.
bool see_through(const std::string& label) {
    return label == wins::kMiniLabel || label.rfind("ident-", 0) == 0;
}

std::vector<OwnWindow> own_windows(platform::Windows& windows) {
    // Labels and ids are read on the main thread, and the result comes back to the caller.
    return platform::call_main_for([&windows] {
        std::vector<OwnWindow> own;
        for (std::string& label : windows.labels()) {
            const std::uint64_t id = windows.native_id(label);
            own.push_back({std::move(label), id});
        }
        return own;
    });
}

}  // namespace

std::unordered_set<std::uint64_t> unseen_faces(const platform::DesktopSight& sight,
                                               const std::vector<OwnWindow>& own, bool stacking_on_screen) {
    std::unordered_set<std::uint64_t> faces;
    std::unordered_set<std::uint64_t> clear;
    for (const OwnWindow& w : own) {
        // A window without an id yet goes into neither set.
        if (w.id == 0) continue;
        if (wins::is_face_label(w.label)) faces.insert(w.id);
        if (see_through(w.label)) clear.insert(w.id);
    }
    // With the display off or the session locked every face is unseen, whatever the stacking.
    if (sight.display_off || sight.locked) return faces;
    if (!stacking_on_screen) return {};
    return windows_under_others(sight.windows, faces, clear);
}

bool FaceSight::follow(const platform::DesktopSight& sight) {
    const std::vector<OwnWindow> own = own_windows(windows_);
    const std::unordered_set<std::uint64_t> unseen =
        unseen_faces(sight, own, platform::stacking_on_screen(window_manager_.name()));
    std::map<std::uint64_t, bool> now;
    bool flipped = false;
    for (const OwnWindow& w : own) {
        if (w.id == 0 || !wins::is_face_label(w.label)) continue;
        const bool shown = unseen.count(w.id) == 0;
        auto before = page_shown_.find(w.id);
        // A window new to the map counts as shown, so only a hidden one is flipped on first sight.
        if (before == page_shown_.end() ? !shown : before->second != shown) {
            windows_.set_page_visible(w.label, shown);
            flipped = true;
        }
        now[w.id] = shown;
    }
    page_shown_ = std::move(now);
    // Kept on its own line so shapes_ is refreshed even when a page flipped; inside the || below
    // it would be skipped.
    const bool changed_shape = reshaped(sight.windows);
    // Both sets hold the same face ids, so equal sizes mean no face is seen.
    return flipped || (changed_shape && !unseen.empty() && unseen.size() == page_shown_.size());
}

bool FaceSight::reshaped(const std::vector<platform::ClientWindow>& windows) {
    std::vector<Shape> shapes;
    shapes.reserve(windows.size());
    for (const platform::ClientWindow& w : windows)
        shapes.emplace_back(w.id, w.kind, w.hidden, w.fullscreen, w.w, w.h);
    // Sorted so that a change only in the order of the window list counts as no change.
    std::sort(shapes.begin(), shapes.end());
    if (shapes == shapes_) return false;
    shapes_ = std::move(shapes);
    return true;
}

}  // namespace vt::feeds
