#include "feeds/fullscreen.h"

#include <algorithm>

namespace vt::feeds {

namespace {

struct Span {
    std::int64_t left, top, right, bottom;
};

Span span_of(const platform::ClientWindow& w) {
    return {w.x, w.y, std::int64_t{w.x} + w.w, std::int64_t{w.y} + w.h};
}

Span span_of(const MonitorInfo& m) {
    return {m.x, m.y, std::int64_t{m.x} + m.w, std::int64_t{m.y} + m.h};
}

std::int64_t overlap(const Span& a, const Span& b) {
    std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
    std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

bool contains(const Span& outer, const Span& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

}  // namespace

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
        if (window.pid != 0 && window.pid == own_pid) continue;
        std::optional<std::size_t> monitor = monitor_of_window(window, monitors);
        if (!monitor) continue;
        if (window.fullscreen || contains(span_of(window), span_of(monitors[*monitor])))
            covers.push_back({window.id, monitors[*monitor].key});
    }
    return covers;
}

std::unordered_set<std::string> covered_monitor_keys(const std::vector<WindowCover>& covers) {
    std::unordered_set<std::string> keys;
    for (const WindowCover& cover : covers) keys.insert(cover.monitor_key);
    return keys;
}

}  // namespace vt::feeds
