/*
 * Renames Xwayland's numbered outputs after the connectors the session reports, and caches that
 * naming for each monitor list. name_xwayland_outputs gives each numbered monitor, lowest number
 * first, the first unused session output with the same place and size, taken in connector order.
 * XwaylandNames::named wraps it under one mutex and asks the session only for a new list, or after
 * a wait that grows while the session stays silent.
 */
#include "platform/xwayland_outputs.h"

#include <algorithm>
#include <cctype>

namespace vt::platform {

namespace {

constexpr std::string_view kPrefix = "XWAYLAND";

// Xwayland's numbers in the order it gave them: XWAYLAND2 before XWAYLAND10.
bool numbered_before(const DisplayMonitor* a, const DisplayMonitor* b) {
    // Only names that passed is_numbered_xwayland_output arrive here, so the prefix is there to
    // strip. A shorter digit string comes first and equal lengths compare as text, so "2" sorts
    // before "10".
    std::string_view m = std::string_view(a->name).substr(kPrefix.size());
    std::string_view n = std::string_view(b->name).substr(kPrefix.size());
    return m.size() != n.size() ? m.size() < n.size() : m < n;
}

// Lists match only at equal length with every field equal position by position, so the same
// monitors in another order count as a new list.
bool same_list(const std::vector<DisplayMonitor>& a, const std::vector<DisplayMonitor>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const DisplayMonitor& m, const DisplayMonitor& n) {
                          return m.name == n.name && m.x == n.x && m.y == n.y && m.w == n.w && m.h == n.h &&
                                 m.scale == n.scale && m.primary == n.primary;
                      });
}

}  // namespace

bool is_numbered_xwayland_output(std::string_view name) {
    // The name must be longer than the prefix, so a bare "XWAYLAND" is not numbered.
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) return false;
    name.remove_prefix(kPrefix.size());
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

bool any_numbered_xwayland_output(const std::vector<DisplayMonitor>& monitors) {
    return std::any_of(monitors.begin(), monitors.end(),
                       [](const DisplayMonitor& m) { return is_numbered_xwayland_output(m.name); });
}

void name_xwayland_outputs(std::vector<DisplayMonitor>& monitors, const std::vector<SessionOutput>& outputs) {
    std::vector<DisplayMonitor*> numbered;
    for (DisplayMonitor& monitor : monitors) {
        if (is_numbered_xwayland_output(monitor.name)) numbered.push_back(&monitor);
    }
    std::stable_sort(numbered.begin(), numbered.end(), numbered_before);
    std::vector<const SessionOutput*> free;
    for (const SessionOutput& output : outputs) {
        // A session output without a connector has no name to give and is left out.
        if (!output.connector.empty()) free.push_back(&output);
    }
    // In connector order, mirrored monitors at one place take their connectors in name order, so
    // the lowest Xwayland number gets "DP-1" before "DP-2".
    std::stable_sort(free.begin(), free.end(), [](const SessionOutput* a, const SessionOutput* b) {
        return a->connector < b->connector;
    });

    for (DisplayMonitor* monitor : numbered) {
        monitor->xwayland_output = monitor->name;
        auto at_its_place = std::find_if(free.begin(), free.end(), [monitor](const SessionOutput* output) {
            return output->x == monitor->x && output->y == monitor->y && output->w == monitor->w &&
                   output->h == monitor->h;
        });
        if (at_its_place == free.end()) continue;
        monitor->name = (*at_its_place)->connector;
        // Erasing the taken output lets a second monitor at the same place take the next
        // connector.
        free.erase(at_its_place);
    }
}

std::vector<DisplayMonitor> XwaylandNames::named(std::vector<DisplayMonitor> monitors) {
    // A list with no numbered output needs no names, so it skips the lock and the cache.
    if (!any_numbered_xwayland_output(monitors)) return monitors;
    // Held while the session is asked: another reading meanwhile takes this question's answer, or
    // waits out its silence, rather than ask again and count a second silence.
    std::lock_guard<std::mutex> hold(lock_);
    const bool same = same_list(monitors, read_);
    if (same && (answered_ || now_() < ask_again_at_)) return named_;
    // The waits double while one list goes unanswered; a new list is asked after the first wait again.
    if (!same) wait_ = kFirstWait;
    read_ = monitors;
    // After a silence, an empty list is used: each numbered output keeps its X name but still has
    // xwayland_output set.
    SessionReading told = read_session_();
    name_xwayland_outputs(monitors, told.value_or(std::vector<SessionOutput>{}));
    named_ = monitors;
    answered_ = told.has_value();
    if (answered_) {
        wait_ = kFirstWait;
        return monitors;
    }
    const Clock::duration again_in = wait_;
    ask_again_at_ = now_() + again_in;
    // The waits for one list run 1, 2, 4 … 32, 64 s, and then stay at 64 s.
    wait_ = std::min(wait_ * 2, kLastWait);
    if (unanswered_) unanswered_(again_in);
    return monitors;
}

}  // namespace vt::platform
