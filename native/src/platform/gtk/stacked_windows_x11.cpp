/*
 * Keeps the managed windows between reads so that each read() costs two round trips plus queries
 * for only the windows note() marked or that are new. note() fills the changed and reparented sets
 * from the caller's events; read() rebuilds the known map from the window manager's list, reusing
 * entries that still hold and querying the rest, then orders them by their frame's place among the
 * root's children. stop() deselects every known window and forgets everything, so the next read
 * starts from scratch.
 */
#include "platform/gtk/stacked_windows_x11.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace vt::platform::gtk {

namespace {

constexpr long kWindowEvents = StructureNotifyMask | PropertyChangeMask;

// The window an event is about (not the one it was selected on), None for events that name none.
Window subject(const XEvent& event) {
    switch (event.type) {
        case ConfigureNotify:
            return event.xconfigure.window;
        case MapNotify:
            return event.xmap.window;
        case UnmapNotify:
            return event.xunmap.window;
        case ReparentNotify:
            return event.xreparent.window;
        case GravityNotify:
            return event.xgravity.window;
        case PropertyNotify:
            return event.xproperty.window;
        default:
            return None;
    }
}

}  // namespace

bool StackedWindows::note(const XEvent& event) {
    // A property the reader does not count as a window property marks nothing and reports no
    // change.
    if (event.type == PropertyNotify && !reader_.is_window_property(event.xproperty.atom)) return false;
    if (const Window window = subject(event); window != None) changed_.insert(window);
    // Reparenting moves the window to another frame, so frame_of() must ask the reader again
    // instead of reusing the stored frame.
    if (event.type == ReparentNotify) reparented_.insert(event.xreparent.window);
    return true;
}

bool StackedWindows::still_holds(Window id, const std::unordered_map<Window, std::size_t>& heights) const {
    auto known = known_.find(id);
    return known != known_.end() && changed_.count(id) == 0 && changed_.count(known->second.frame) == 0 &&
           heights.count(known->second.frame) != 0;
}

Window StackedWindows::frame_of(Window id, const std::unordered_map<Window, std::size_t>& heights) const {
    auto known = known_.find(id);
    if (known == known_.end() || reparented_.count(id) != 0 || heights.count(known->second.frame) == 0)
        return reader_.frame_of(id);
    return known->second.frame;
}

// Windows that share a frame (tabs) keep the list's order; those gone meanwhile are left out.
std::vector<ClientWindow> StackedWindows::read() {
    const std::vector<Window> frames = reader_.root_children();
    std::unordered_map<Window, std::size_t> heights;
    // Height is the frame's index among the root's children, bottom first: with children [A, B,
    // C], A is 0 and C is 2.
    for (std::size_t i = 0; i < frames.size(); ++i) heights.emplace(frames[i], i);
    std::unordered_map<Window, Known> now;
    std::vector<std::pair<std::size_t, Window>> placed;
    for (Window id : reader_.listed()) {
        if (still_holds(id, heights)) {
            now.emplace(id, known_.at(id));
        } else {
            // Only new windows are selected, and before their first query, so a change between
            // query and selection is not lost.
            if (known_.count(id) == 0) XSelectInput(display_, id, kWindowEvents);
            std::optional<ClientWindow> window = reader_.read_window(id);
            if (!window) continue;
            now.emplace(id, Known{frame_of(id, heights), *window});
        }
        auto height = heights.find(now.at(id).frame);
        // A window whose frame is not a root child is left out of this read and, being absent from
        // `now`, is deselected below.
        if (height == heights.end()) {
            now.erase(id);
            continue;
        }
        placed.emplace_back(height->second, id);
    }
    // Windows no longer listed are closed or no longer managed: their events are not wanted.
    for (const auto& [id, unused] : known_) {
        if (now.count(id) == 0) XSelectInput(display_, id, NoEventMask);
    }
    known_ = std::move(now);
    changed_.clear();
    reparented_.clear();
    // With frames A=0, C=2 and list [w1 in C, w2 in A, w3 in A], the pairs (2,w1),(0,w2),(0,w3)
    // sort to w2, w3, w1: the stable sort keeps tabs in list order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ClientWindow> stacked;
    for (const auto& [unused, id] : placed) stacked.push_back(known_.at(id).window);
    return stacked;
}

void StackedWindows::stop() {
    for (const auto& [id, unused] : known_) XSelectInput(display_, id, NoEventMask);
    known_.clear();
    changed_.clear();
    reparented_.clear();
}

}  // namespace vt::platform::gtk
