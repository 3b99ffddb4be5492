#pragma once
// Processor, memory, network, battery and temperature readings of the machine.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vt::platform {

struct CpuTimes {
    std::uint64_t busy = 0;   // clock ticks spent working, all processors
    std::uint64_t total = 0;  // all clock ticks, idle included
};

struct MemoryFigures {
    std::uint64_t total = 0;  // bytes
    std::uint64_t available = 0;
};

struct NetCounters {
    std::string name;
    std::uint64_t rx = 0;  // bytes since the interface came up
    std::uint64_t tx = 0;
};

struct BatteryReading {
    float percent = 0;  // 0 to 100; not a number when the battery knows no charge
    bool charging = false;
};

class Metrics {
public:
    virtual ~Metrics() = default;
    virtual std::optional<CpuTimes> cpu_times() = 0;
    virtual std::optional<MemoryFigures> memory() = 0;
    virtual std::vector<NetCounters> net_counters() = 0;  // loopback left out
    virtual std::optional<BatteryReading> battery() = 0;  // the first usable system battery
    virtual std::vector<double> temperatures() = 0;       // degrees Celsius, every sensor
};

// The kernel's figures under `proc_root` (normally /proc) and `sys_root` (normally /sys).
std::unique_ptr<Metrics> make_proc_metrics(std::filesystem::path proc_root, std::filesystem::path sys_root);

// The readers behind it, one per file format.
std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat);
std::optional<MemoryFigures> parse_meminfo(std::string_view meminfo);
std::vector<NetCounters> parse_net_dev(std::string_view net_dev);

}  // namespace vt::platform
