// The machine's figures from the kernel's text files under /proc and /sys.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/metrics.h"

namespace vt::platform {

namespace {

namespace fs = std::filesystem;

// An unopenable file or a read error gives nothing, while an empty file gives an empty string.
std::optional<std::string> read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// A missing file reads as an empty line, which equals none of the words the callers compare
// against. Trailing spaces and carriage returns are trimmed, so "Battery \r" still matches.
std::string first_line(const fs::path& path) {
    std::string text = read_text(path).value_or("");
    text = text.substr(0, text.find('\n'));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// from_chars reads a leading number and ignores what follows; an empty or non-numeric line gives
// nothing.
std::optional<double> read_number(const fs::path& path) {
    std::string text = first_line(path);
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return std::nullopt;
    return value;
}

// Subfolders in name order, so "the first battery" is the same on every read.
std::vector<fs::path> entries(const fs::path& dir) {
    std::vector<fs::path> found;
    std::error_code error;
    // A missing or unreadable folder sets error instead of throwing and yields no entries.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads numbers from `from` onward and stops at the first token that does not parse as one.
std::vector<std::uint64_t> numbers_after(std::string_view line, std::size_t from) {
    std::vector<std::uint64_t> numbers;
    std::istringstream in{std::string(line.substr(from))};
    std::uint64_t value = 0;
    while (in >> value) numbers.push_back(value);
    return numbers;
}

// Consulted only for a battery whose status is "Not charging".
bool mains_online(const fs::path& supplies) {
    for (const fs::path& supply : entries(supplies)) {
        if (first_line(supply / "type") == "Mains" && first_line(supply / "online") == "1") return true;
    }
    return false;
}

// Charge now against full charge, from whichever pair the driver offers, else its own percentage.
std::optional<float> charge_percent(const fs::path& battery) {
    for (const char* unit : {"energy", "charge"}) {
        std::optional<double> now = read_number(battery / (std::string(unit) + "_now"));
        std::optional<double> full = read_number(battery / (std::string(unit) + "_full"));
        if (!now || !full) continue;
        // An energy_now of 30000000 against an energy_full of 60000000 gives 50.0. A reading above
        // a full of 0 is infinite and clamps to 100.
        float ratio = static_cast<float>(*now) / static_cast<float>(*full);
        return 100.0f * std::clamp(ratio, 0.0f, 1.0f);  // 0/0 stays not a number
    }
    // Reached only when neither the energy pair nor the charge pair can be read in full.
    std::optional<double> capacity = read_number(battery / "capacity");
    if (!capacity) return std::nullopt;
    return std::clamp(static_cast<float>(*capacity), 0.0f, 100.0f);
}

// Holds only the two roots; each call reads the files again and keeps nothing between readings.
class ProcMetrics final : public Metrics {
public:
    ProcMetrics(fs::path proc_root, fs::path sys_root)
        : proc_(std::move(proc_root)), sys_(std::move(sys_root)) {}

    std::optional<CpuTimes> cpu_times() override {
        std::optional<std::string> text = read_text(proc_ / "stat");
        return text ? parse_cpu_times(*text) : std::nullopt;
    }

    std::optional<MemoryFigures> memory() override {
        std::optional<std::string> text = read_text(proc_ / "meminfo");
        return text ? parse_meminfo(*text) : std::nullopt;
    }

    std::vector<NetCounters> net_counters() override {
        std::optional<std::string> text = read_text(proc_ / "net" / "dev");
        return text ? parse_net_dev(*text) : std::vector<NetCounters>{};
    }

    // Peripherals (a mouse, a headset) report scope "Device" and do not power the machine.
    std::optional<BatteryReading> battery() override {
        fs::path supplies = sys_ / "class" / "power_supply";
        for (const fs::path& supply : entries(supplies)) {
            if (first_line(supply / "type") != "Battery") continue;
            // A supply whose scope or present file is missing reads as empty here and is not
            // excluded.
            if (first_line(supply / "scope") == "Device" || first_line(supply / "present") == "0") continue;
            std::optional<float> percent = charge_percent(supply);
            // A battery with no readable charge gives way to the next one instead of ending the
            // search.
            if (!percent) continue;
            std::string status = first_line(supply / "status");
            // "Full" counts as charging; "Discharging" or an unknown status does not.
            bool charging = status == "Charging" || status == "Full" ||
                            (status == "Not charging" && mains_online(supplies));
            return BatteryReading{*percent, charging};
        }
        return std::nullopt;
    }

    std::vector<double> temperatures() override {
        std::vector<double> found;
        // Both kinds of source report millidegrees, so 45000 becomes 45.0.
        auto add_millidegrees = [&found](const fs::path& file) {
            if (std::optional<double> value = read_number(file)) found.push_back(*value / 1000.0);
        };
        for (const fs::path& zone : entries(sys_ / "class" / "thermal")) {
            if (starts_with(zone.filename().string(), "thermal_zone")) add_millidegrees(zone / "temp");
        }
        for (const fs::path& chip : entries(sys_ / "class" / "hwmon")) {
            for (const fs::path& file : entries(chip)) {
                std::string name = file.filename().string();
                // Takes files such as temp1_input and skips temp1_max or temp1_label.
                if (starts_with(name, "temp") && name.ends_with("_input")) add_millidegrees(file);
            }
        }
        return found;
    }

private:
    fs::path proc_;
    fs::path sys_;
};

}  // namespace

// The first line sums every processor: user nice system idle iowait irq softirq steal (guest time
// is already inside user and nice). Idle and iowait are the resting part.
std::optional<CpuTimes> parse_cpu_times(std::string_view proc_stat) {
    std::string_view line = proc_stat.substr(0, proc_stat.find('\n'));
    // The space after "cpu" keeps the per-processor lines ("cpu0") from matching.
    if (!starts_with(line, "cpu ")) return std::nullopt;
    std::vector<std::uint64_t> ticks = numbers_after(line, 4);
    // With fewer than four fields there is no idle figure.
    if (ticks.size() < 4) return std::nullopt;
    ticks.resize(std::min<std::size_t>(ticks.size(), 8));
    CpuTimes times;
    for (std::uint64_t t : ticks) times.total += t;
    // For "cpu 100 0 50 800 50 0 0 0", total is 1000, resting is 800 + 50 = 850, and busy is 150.
    std::uint64_t resting = ticks[3] + (ticks.size() > 4 ? ticks[4] : 0);
    // Resting is a part of total, so this subtraction cannot wrap.
    times.busy = times.total - resting;
    return times;
}

std::optional<MemoryFigures> parse_meminfo(std::string_view meminfo) {
    std::optional<std::uint64_t> total, available;
    std::istringstream in{std::string(meminfo)};
    std::string key;
    std::uint64_t kib = 0;
    std::string unit;
    // Each line is a key, a number and a unit; getline eats the rest of the line so that the next
    // read starts at a key. A line without a number ends the whole scan.
    while (in >> key >> kib) {
        std::getline(in, unit);
        // The kernel counts in KiB, so 16384 kB gives 16777216 bytes.
        if (key == "MemTotal:") total = kib * 1024;
        if (key == "MemAvailable:") available = kib * 1024;
    }
    if (!total || !available) return std::nullopt;
    // Available is capped at total, so it never exceeds total even on odd input.
    return MemoryFigures{*total, std::min(*available, *total)};
}

// "  eth0: rx_bytes rx_packets … (8 receive fields) tx_bytes …" after two header lines.
std::vector<NetCounters> parse_net_dev(std::string_view net_dev) {
    std::vector<NetCounters> counters;
    std::istringstream in{std::string(net_dev)};
    std::string line;
    while (std::getline(in, line)) {
        // The two header lines hold no colon and are skipped here.
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon);
        // A name made only of spaces is emptied by this erase, since find_first_not_of gives npos.
        name.erase(0, name.find_first_not_of(' '));
        std::vector<std::uint64_t> fields = numbers_after(line, colon + 1);
        if (name.empty() || name == "lo" || fields.size() < 9) continue;
        // fields[8] is the ninth number, the first after the eight receive fields.
        counters.push_back({name, fields[0], fields[8]});
    }
    return counters;
}

// The roots are not checked here; a wrong root only makes each reading come back absent or empty.
std::unique_ptr<Metrics> make_proc_metrics(fs::path proc_root, fs::path sys_root) {
    return std::make_unique<ProcMetrics>(std::move(proc_root), std::move(sys_root));
}

}  // namespace vt::platform
