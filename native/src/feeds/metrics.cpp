/*
 * Measures processor load, memory, network rates, temperature and battery for the "sys" desk
 * payload. SystemFigures keeps the processor and network counters from the last measurement, and
 * its constructor takes a first reading, so each measure reports the change since the one before.
 * metrics_round checks the sys widget and that a face window exists, then emits one measurement
 * over the nominal 2 s period. start_metrics_thread repeats that round on a gated thread.
 */
#include "feeds/metrics.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "wins/face_window_plan.h"

namespace vt::feeds {

namespace {

constexpr std::chrono::milliseconds kPeriod{2000};
// Stands for an unknown reading, which rounded_or_null turns into null.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

}  // namespace

nlohmann::json rounded_or_null(double value) {
    if (!std::isfinite(value)) return nullptr;
    // std::round rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    return std::round(value);
}

SystemFigures::SystemFigures(platform::Metrics& metrics) : metrics_(metrics) {
    cpu_ = metrics_.cpu_times();
    // Called only to fill net_ as a baseline; the byte counts are dropped.
    net_bytes_since_last();
}

std::optional<double> SystemFigures::cpu_load() {
    std::optional<platform::CpuTimes> now = metrics_.cpu_times();
    // The new reading is stored even when it failed, so the next call also lacks a base and
    // returns none.
    std::optional<platform::CpuTimes> before = std::exchange(cpu_, now);
    // Needs elapsed total time, which also keeps the division from dividing by zero. With busy 300
    // to 350 and total 1000 to 1200, the load is 100 × 50 / 200 = 25.
    if (!now || !before || now->total <= before->total || now->busy < before->busy) return std::nullopt;
    return 100.0 * static_cast<double>(now->busy - before->busy) /
           static_cast<double>(now->total - before->total);
}

// Interfaces that went away are forgotten; a new one, or a counter that went down, adds nothing.
std::pair<std::uint64_t, std::uint64_t> SystemFigures::net_bytes_since_last() {
    std::map<std::string, platform::NetCounters> now;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    for (const platform::NetCounters& counters : metrics_.net_counters()) {
        auto before = net_.find(counters.name);
        if (before != net_.end()) {
            if (counters.rx > before->second.rx) rx += counters.rx - before->second.rx;
            if (counters.tx > before->second.tx) tx += counters.tx - before->second.tx;
        }
        now[counters.name] = counters;
    }
    // Replacing the whole map drops interfaces that no longer appear.
    net_ = std::move(now);
    return {rx, tx};
}

nlohmann::json SystemFigures::measure(const Widgets& widgets, double interval_s) {
    nlohmann::json payload;
    payload["t"] = "sys";
    payload["cpu"] = rounded_or_null(cpu_load().value_or(kNotANumber));
    // A failed reading falls back to a default-built MemoryFigures.
    platform::MemoryFigures memory = metrics_.memory().value_or(platform::MemoryFigures{});
    payload["mem"] = memory.total - memory.available;
    payload["memTotal"] = memory.total;
    auto [rx, tx] = net_bytes_since_last();
    auto per_second = [interval_s](std::uint64_t bytes) {
        // Divides by the nominal interval, not the measured time, and truncates: 5000 bytes over
        // 2.0 s gives 2500.
        return static_cast<std::uint64_t>(static_cast<double>(bytes) / interval_s);
    };
    payload["rx"] = per_second(rx);
    payload["tx"] = per_second(tx);
    double hottest = kNotANumber;
    if (widgets.temp) {
        for (double t : metrics_.temperatures()) {
            // !(hottest >= t) is true while hottest is still NaN, so the first usable reading is
            // taken, then only higher ones; readings of zero or below are skipped.
            if (std::isfinite(t) && t > 0 && !(hottest >= t)) hottest = t;
        }
    }
    payload["temp"] = rounded_or_null(hottest);
    std::optional<platform::BatteryReading> battery = metrics_.battery();
    // Without a battery, "bat" is null and "charging" false.
    payload["bat"] = battery ? rounded_or_null(battery->percent) : nlohmann::json(nullptr);
    payload["charging"] = battery ? battery->charging : false;
    return payload;
}

bool metrics_round(App& app, platform::Windows& windows, SystemFigures& figures, FeedEffects& effects) {
    Widgets widgets = with_lock(app.settings, [](const Settings& s) { return s.widgets; });
    if (!widgets.sys || !wins::any_face_window(windows.labels())) return false;
    // The 2000 ms period as a double count of seconds is 2.0.
    effects.emit_desk(figures.measure(widgets, std::chrono::duration<double>(kPeriod).count()));
    return true;
}

void start_metrics_thread(AppHandle app, platform::Windows& windows, SystemFigures& figures,
                          FeedEffects& effects, const Changes& changes) {
    start_gated_thread("metrics", kPeriod, changes, [app, &windows, &figures, &effects] {
        return metrics_round(*app, windows, figures, effects);
    });
}

}  // namespace vt::feeds
