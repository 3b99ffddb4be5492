/*
 * Carries saved monitor settings across Xwayland renames by comparing each monitor list with the
 * one before, which is kept in XwaylandSeen. The present list is rebuilt on each call. The gone
 * list keeps, oldest first, the names that vanished while holding settings, until they come back
 * or lose their settings.
 */
#include "wins/xwayland_carry.h"

#include <algorithm>

namespace vt::wins {

namespace {

bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Settings move only to a key that has none of its own.
bool move_settings(MonitorMap& saved, const std::string& from, const std::string& to) {
    auto entry = saved.find(from);
    if (entry == saved.end() || saved.count(to) != 0) return false;
    MonitorCfg cfg = std::move(entry->second);
    saved.erase(entry);
    saved.emplace(to, std::move(cfg));
    return true;
}

}  // namespace

bool carry_xwayland_settings(XwaylandSeen& seen, const std::vector<MonitorInfo>& monitors,
                             MonitorMap& saved) {
    // An empty list leaves seen untouched, so a failed reading does not mark every output as gone.
    if (monitors.empty()) return false;
    std::vector<std::string> present;
    for (const MonitorInfo& monitor : monitors) {
        if (!monitor.xwayland_output.empty()) present.push_back(monitor.xwayland_output);
    }
    // This compares against the previous list; seen.present is replaced only at the end.
    for (const std::string& name : seen.present) {
        if (!holds(present, name) && saved.count(name) != 0 && !holds(seen.gone, name))
            seen.gone.push_back(name);
    }
    std::erase_if(seen.gone,
                  [&](const std::string& name) { return holds(present, name) || saved.count(name) == 0; });

    bool moved = false;
    for (const MonitorInfo& monitor : monitors) {
        const std::string& output = monitor.xwayland_output;
        if (output.empty()) continue;
        // The session names this monitor by its connector, so settings under its Xwayland name
        // move to that key unless the key already has its own.
        if (monitor.key != output) {
            moved = move_settings(saved, output, monitor.key) || moved;
            continue;
        }
        if (holds(seen.present, output) || seen.gone.empty() || saved.count(output) != 0) continue;
        // Example: XWAYLAND0 left with settings, so gone is [XWAYLAND0]; the monitor returns as
        // XWAYLAND1 without settings and takes them. The front leaves gone even when nothing
        // moves.
        moved = move_settings(saved, seen.gone.front(), output) || moved;
        seen.gone.erase(seen.gone.begin());
    }
    seen.present = std::move(present);
    return moved;
}

}  // namespace vt::wins
