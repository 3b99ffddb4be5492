/*
 * Decides which monitors another program's window fills, and which chosen windows other windows
 * hide. Windows and monitors become Spans whose edges are summed in 64 bits, so x plus width
 * cannot overflow. covering_windows gives each shown normal window of another process the monitor
 * it overlaps most, keeps it when it is full screen or spans that whole monitor, and records it
 * against every monitor at that same place. windows_under_others walks the stack from the top
 * down, gathering the painted spans of windows that can cover, and tests each target against their
 * union with lies_under. No state is kept between calls.
 */
#include "feeds/fullscreen.h"

#include <algorithm>

namespace vt::feeds {

namespace {

// Right and bottom lie one past the last pixel, so width is right minus left.
struct Span {
    std::int64_t left, top, right, bottom;
};

Span span_of(const platform::ClientWindow& w) {
    return {w.x, w.y, std::int64_t{w.x} + w.w, std::int64_t{w.y} + w.h};
}

// What a window paints on screen: its decorations around it, less the shadows it draws inside it.
Span painted_span_of(const platform::ClientWindow& w) {
    const Span client = span_of(w);
    return {client.left - w.frame.left + w.shadow.left, client.top - w.frame.top + w.shadow.top,
            client.right + w.frame.right - w.shadow.right, client.bottom + w.frame.bottom - w.shadow.bottom};
}

Span span_of(const MonitorInfo& m) {
    return {m.x, m.y, std::int64_t{m.x} + m.w, std::int64_t{m.y} + m.h};
}

// Spans that only touch or lie apart give 0: [0,10) and [10,20) have width 0.
std::int64_t overlap(const Span& a, const Span& b) {
    std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool contains(const Span& outer, const Span& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

bool same(const Span& a, const Span& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool empty(const Span& s) {
    return s.right <= s.left || s.bottom <= s.top;
}

// A cover wholly outside `to` collapses to zero width or height, which empty() then rejects.
Span clip(const Span& s, const Span& to) {
    return {std::clamp(s.left, to.left, to.right), std::clamp(s.top, to.top, to.bottom),
            std::clamp(s.right, to.left, to.right), std::clamp(s.bottom, to.top, to.bottom)};
}

// Duplicates are removed so that no cell of zero width or height is formed.
std::vector<std::int64_t> sorted_edges(std::vector<std::int64_t> edges) {
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

// Whether the union of `covers` holds all of `area`: the covers' edges cut the area into cells, and
// each cell must lie in one cover.
bool lies_under(const Span& area, const std::vector<Span>& covers) {
    // A target of zero size never counts as covered.
    if (empty(area)) return false;
    std::vector<Span> parts;
    std::vector<std::int64_t> xs{area.left, area.right};
    std::vector<std::int64_t> ys{area.top, area.bottom};
    for (const Span& cover : covers) {
        const Span part = clip(cover, area);
        if (empty(part)) continue;
        // One cover that holds the whole area settles it without building the grid.
        if (contains(part, area)) return true;
        parts.push_back(part);
        xs.insert(xs.end(), {part.left, part.right});
        ys.insert(ys.end(), {part.top, part.bottom});
    }
    if (parts.empty()) return false;
    xs = sorted_edges(std::move(xs));
    ys = sorted_edges(std::move(ys));
    // Every cover edge is a grid line, so each cell lies wholly inside or wholly outside each
    // part. For area [0,10)x[0,10) with covers [0,6) and [5,10) across its full height, xs is
    // 0,5,6,10 and the cells [0,5), [5,6) and [6,10) are each held.
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
            const Span cell{xs[i], ys[j], xs[i + 1], ys[j + 1]};
            auto holds_cell = [&cell](const Span& part) { return contains(part, cell); };
            if (std::none_of(parts.begin(), parts.end(), holds_cell)) return false;
        }
    }
    return true;
}

bool can_cover(const platform::ClientWindow& w, const std::unordered_set<std::uint64_t>& see_through) {
    return !w.hidden && w.kind != platform::ClientKind::Desktop && see_through.count(w.id) == 0;
}

}  // namespace

// Only a strictly larger overlap replaces the best, so on a tie the earlier monitor wins; zero
// overlap everywhere leaves none.
std::optional<std::size_t> monitor_of_window(const platform::ClientWindow& window,
                                             const std::vector<MonitorInfo>& monitors) {
    std::optional<std::size_t> best;
    std::int64_t best_area = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        std::int64_t area = overlap(span_of(window), span_of(monitors[i]));
        if (area > best_area) {
            best = i;
            best_area = area;
        }
    }
    return best;
}

std::vector<WindowCover> covering_windows(const std::vector<platform::ClientWindow>& windows,
                                          const std::vector<MonitorInfo>& monitors, std::int64_t own_pid) {
    std::vector<WindowCover> covers;
    for (const platform::ClientWindow& window : windows) {
        if (window.hidden || window.kind != platform::ClientKind::Normal) continue;
        // A pid of 0 is never taken as this process.
        if (window.pid != 0 && window.pid == own_pid) continue;
        std::optional<std::size_t> monitor = monitor_of_window(window, monitors);
        if (!monitor) continue;
        const Span place = span_of(monitors[*monitor]);
        // A window that is not marked full screen must reach every edge of the monitor it lies on
        // most.
        if (!window.fullscreen && !contains(span_of(window), place)) continue;
        // Mirrored monitors lie at one place: what covers one covers each.
        for (const MonitorInfo& m : monitors) {
            // The chosen monitor matches itself, so each kept window gives at least one entry, and
            // one more for each mirror.
            if (same(span_of(m), place)) covers.push_back({window.id, m.key});
        }
    }
    return covers;
}

std::unordered_set<std::string> covered_monitor_keys(const std::vector<WindowCover>& covers) {
    std::unordered_set<std::string> keys;
    for (const WindowCover& cover : covers) keys.insert(cover.monitor_key);
    return keys;
}

std::unordered_set<std::uint64_t> windows_under_others(const std::vector<platform::ClientWindow>& windows,
                                                       const std::unordered_set<std::uint64_t>& targets,
                                                       const std::unordered_set<std::uint64_t>& see_through) {
    std::unordered_set<std::uint64_t> under;
    // From the top down, so each window is tested against those already passed.
    std::vector<Span> above;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        // The target is tested before its own span joins `above`, so it never covers itself.
        if (targets.count(it->id) != 0 && !it->hidden && lies_under(span_of(*it), above))
            under.insert(it->id);
        // Targets may cover windows below them as well.
        if (can_cover(*it, see_through)) above.push_back(painted_span_of(*it));
    }
    return under;
}

}  // namespace vt::feeds
