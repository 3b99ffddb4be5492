/*
 * Each double returns whatever the test last stored in its public fields, and computes nothing: a
 * nullopt or an empty vector stands for a reading the platform could not give. The sources that
 * are polled again and again also count their calls, so a test can check how often the code under
 * test read them. FakeKeepAwake keeps its present state apart from the totals of holds and
 * releases.
 */
#pragma once
// Test doubles of the sources the ticker and the feeds read: idle time, keep-awake, the other
// programs' windows and idle inhibits, the machine's figures and the media players. Tests set the public
// fields.

#include <optional>
#include <vector>

#include "platform/fullscreen_scan.h"
#include "platform/idle.h"
#include "platform/media.h"
#include "platform/metrics.h"

namespace vt::platform::fake {

class FakeIdle final : public Idle {
public:
    std::optional<double> seconds() override { return idle_seconds; }
    std::optional<double> idle_seconds = 0.0;  // nullopt: no reading
};

class FakeIdleInhibits final : public IdleInhibits {
public:
    bool held_by_others() override {
        // Counted before returning, so every poll counts, whatever the answer.
        ++reads;
        return others;
    }
    bool others = false;
    int reads = 0;
};

class FakeKeepAwake final : public KeepAwake {
public:
    void hold() override {
        // held shows only the last call while holds and releases keep totals, e.g. hold, hold,
        // release gives held false, holds 2 and releases 1.
        held = true;
        ++holds;
    }
    void release() override {
        held = false;
        ++releases;
    }
    bool held = false;
    int holds = 0;
    int releases = 0;
};

class FakeFullscreenScan final : public FullscreenScan {
public:
    std::vector<ClientWindow> client_windows() override {
        ++scans;
        // Returned by value, so the caller gets a copy; a test changes windows between scans.
        return windows;
    }
    std::vector<ClientWindow> windows;
    int scans = 0;
};

class FakeMetrics final : public Metrics {
public:
    std::optional<CpuTimes> cpu_times() override { return cpu; }
    std::optional<MemoryFigures> memory() override { return mem; }
    std::vector<NetCounters> net_counters() override { return net; }
    std::optional<BatteryReading> battery() override { return bat; }
    std::vector<double> temperatures() override {
        ++temperature_reads;
        return temps;
    }
    std::optional<CpuTimes> cpu;
    std::optional<MemoryFigures> mem;
    std::vector<NetCounters> net;
    std::optional<BatteryReading> bat;
    std::vector<double> temps;
    int temperature_reads = 0;
};

class FakeMedia final : public Media {
public:
    std::vector<PlayerReading> players() override {
        ++reads;
        return playing;
    }
    std::vector<PlayerReading> playing;
    int reads = 0;
};

}  // namespace vt::platform::fake
