#pragma once
// The system figures for the faces' widget box: the "desk" payload of kind "sys" every 2 s.

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "feeds/effects.h"
#include "feeds/periodic.h"
#include "platform/metrics.h"
#include "platform/window.h"
#include "state/app.h"

namespace vt::feeds {

// The measuring state: the processor and network counters as of the last measurement, so each
// measurement reports the interval since the one before.
class SystemFigures {
public:
    explicit SystemFigures(platform::Metrics& metrics);

    // {"t": "sys", "cpu", "mem", "memTotal", "rx", "tx", "temp", "bat", "charging"}: load in percent,
    // bytes per second over `interval_s`, and the temperature only while `Widgets.temp` is on.
    nlohmann::json measure(const Widgets& widgets, double interval_s);

private:
    std::optional<double> cpu_load();
    std::pair<std::uint64_t, std::uint64_t> net_bytes_since_last();

    platform::Metrics& metrics_;
    std::optional<platform::CpuTimes> cpu_;
    std::map<std::string, platform::NetCounters> net_;
};

// A number rounded half away from zero, or null when it is not finite.
nlohmann::json rounded_or_null(double value);

// One round of the feed: measures and sends only while the system widget is on and a face shows;
// false when it did not.
bool metrics_round(App& app, platform::Windows& windows, SystemFigures& figures, FeedEffects& effects);

// The feed's plain thread: one round every 2 s while it sends, asleep until the next change otherwise.
void start_metrics_thread(AppHandle app, platform::Windows& windows, SystemFigures& figures,
                          FeedEffects& effects, const Changes& changes);

}  // namespace vt::feeds
