/*
 * Tests the system-figures feed from its readers up. The platform parsers take kernel text
 * directly, and the battery and temperature readers are pointed at a fresh directory filled with
 * files. SystemFigures turns two readings into rates and loads, and metrics_round decides whether
 * a round sends. The later tests use FakeMetrics, whose fields are changed between measurements.
 */
#include "feeds/metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "feed_fixture.h"

namespace vt::feeds {
namespace {

namespace fs = std::filesystem;

// Creates the parent directories first, since each case builds its sys tree from nothing.
void write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

TEST(ProcReaders, ReadTheKernelsFormats) {
    // Worked: total 1000 sums user 100, nice 20, system 30, idle 800 and iowait 50, leaving out
    // the guest 7; busy 150 is user, nice and system alone. Only the aggregate cpu line is used,
    // not cpu0.
    std::optional<platform::CpuTimes> cpu =
        platform::parse_cpu_times("cpu  100 20 30 800 50 0 0 0 7 0\ncpu0 1 2 3 4\n");
    ASSERT_TRUE(cpu);
    EXPECT_EQ(cpu->total, 1000u);  // guest time is inside user time already
    EXPECT_EQ(cpu->busy, 150u);
    // Text without a cpu line gives no reading.
    EXPECT_FALSE(platform::parse_cpu_times("intr 1 2 3\n"));

    // Values given in kB come back in bytes, times 1024; MemFree is not used.
    std::optional<platform::MemoryFigures> mem =
        platform::parse_meminfo("MemTotal:       16000 kB\nMemFree:  1000 kB\nMemAvailable:    4000 kB\n");
    ASSERT_TRUE(mem);
    EXPECT_EQ(mem->total, 16000u * 1024);
    EXPECT_EQ(mem->available, 4000u * 1024);
    // Without MemAvailable there is no reading.
    EXPECT_FALSE(platform::parse_meminfo("MemTotal: 1 kB\n"));

    // The two header lines are skipped and lo is left out; the wlan0 line joins its name to the
    // first number with no space. rx is the first column after the name, tx the ninth.
    std::vector<platform::NetCounters> net = platform::parse_net_dev(
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo "
        "colls "
        "carrier compressed\n"
        "    lo: 9999 10 0 0 0 0 0 0 9999 10 0 0 0 0 0 0\n"
        "  eth0: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
        "wlan0:5 1 0 0 0 0 0 0 6 1 0 0 0 0 0 0\n");
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].name, "eth0");
    EXPECT_EQ(net[0].rx, 1000u);
    EXPECT_EQ(net[0].tx, 2000u);
    EXPECT_EQ(net[1].name, "wlan0");
}

TEST(ProcMetrics, BatteryAndTemperaturesFromASysTree) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        // A percent of nullopt means no battery reading at all.
        std::optional<float> percent;  // NaN: a battery with no charge figure that counts
        bool charging;
    };
    // Energy 45000 of 50000 gives 90, and a charge of 51 over 50 is capped at 100. A Full status
    // counts as charging, as does Not charging while mains is online. A battery with scope Device
    // is passed over for the next one, which has no status file and reads as not charging. A full
    // value of zero still gives a reading, with NaN as its percent.
    const Case cases[] = {
        {"no battery", {{"AC/type", "Mains\n"}, {"AC/online", "1\n"}}, std::nullopt, false},
        {"energy pair",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/energy_now", "45000\n"},
          {"BAT0/energy_full", "50000\n"},
          {"BAT0/status", "Discharging\n"}},
         90.0f,
         false},
        {"above full",
         {{"BAT0/type", "Battery\n"},
          {"BAT0/charge_now", "51\n"},
          {"BAT0/charge_full", "50\n"},
          {"BAT0/status", "Charging\n"}},
         100.0f,
         true},
        {"full on mains",
         {{"BAT0/type", "Battery\n"}, {"BAT0/capacity", "100\n"}, {"BAT0/status", "Full\n"}},
         100.0f,
         true},
        {"not charging on mains",
         {{"AC/type", "Mains\n"},
          {"AC/online", "1\n"},
          {"BAT0/type", "Battery\n"},
          {"BAT0/capacity", "80\n"},
          {"BAT0/status", "Not charging\n"}},
         80.0f,
         true},
        {"a mouse's battery is skipped for the machine's",
         {{"hidpp_battery_0/type", "Battery\n"},
          {"hidpp_battery_0/scope", "Device\n"},
          {"hidpp_battery_0/capacity", "10\n"},
          {"zBAT1/type", "Battery\n"},
          {"zBAT1/capacity", "55\n"}},
         55.0f,
         false},
        {"empty of a zero full charge",
         {{"BAT0/type", "Battery\n"}, {"BAT0/energy_now", "0\n"}, {"BAT0/energy_full", "0\n"}},
         std::nanf(""),
         false},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh directory, so files from one case cannot reach the next.
        fs::path sys = testing::fresh_dir("sys");
        fs::create_directories(sys / "class" / "power_supply");
        for (const auto& [path, text] : c.files) write(sys / "class" / "power_supply" / path, text);
        std::optional<platform::BatteryReading> battery =
            platform::make_proc_metrics("/nonexistent", sys)->battery();
        ASSERT_EQ(battery.has_value(), c.percent.has_value()) << c.what;
        if (battery) {
            // NaN never compares equal, so that case is checked with isnan.
            if (std::isnan(*c.percent)) {
                EXPECT_TRUE(std::isnan(battery->percent)) << c.what;
            } else {
                EXPECT_FLOAT_EQ(battery->percent, *c.percent) << c.what;
            }
            EXPECT_EQ(battery->charging, c.charging) << c.what;
        }
        fs::remove_all(sys);
    }

    fs::path sys = testing::fresh_dir("sys");
    // Zone and hwmon values are in millidegrees: 41500 reads as 41.5 and 52000 as 52.0, while the
    // cooling device and the temp1_max limit are not taken.
    write(sys / "class/thermal/thermal_zone0/temp", "41500\n");
    write(sys / "class/thermal/cooling_device0/temp", "99000\n");  // not a zone
    write(sys / "class/hwmon/hwmon0/temp1_input", "52000\n");
    write(sys / "class/hwmon/hwmon0/temp1_max", "100000\n");
    std::vector<double> temps = platform::make_proc_metrics("/nonexistent", sys)->temperatures();
    // Sorted because the order in which the directories are walked is not fixed.
    std::sort(temps.begin(), temps.end());
    EXPECT_EQ(temps, (std::vector<double>{41.5, 52.0}));
    fs::remove_all(sys);
}

// Starts FakeMetrics with busy 100 of total 1000 and two interfaces, so a SystemFigures built from
// it has a baseline to subtract from; the destructor removes the app's directory.
struct MetricsFixture {
    MetricsFixture() : app(make_app(testing::fresh_dir("metrics"), {}, {})) {
        // The fields are busy then total, as the 12.5 % step below shows.
        metrics.cpu = platform::CpuTimes{100, 1000};
        metrics.net = {{"eth0", 1000, 5000}, {"wlan0", 0, 0}};
    }
    ~MetricsFixture() { std::filesystem::remove_all(app->dir); }

    platform::fake::FakeMetrics metrics;
    platform::fake::FakeDesktop desktop;
    testing::RecordingEffects effects;
    AppHandle app;
};

TEST(SystemFigures, RatesLoadsAndNulls) {
    MetricsFixture f;
    // Built after the fixture's first readings, which become the baseline for the first measure.
    SystemFigures figures(f.metrics);
    // Busy grows by 25 and total by 200: 25 / 200 = 12.5 %, sent as 13.
    f.metrics.cpu = platform::CpuTimes{100 + 25, 1000 + 200};  // 12.5 % over the interval
    f.metrics.mem = platform::MemoryFigures{8000, 3000};
    f.metrics.net = {{"eth0", 1000 + 3'000'000, 5000 + 7}, {"usb0", 50, 50}};  // wlan0 gone, usb0 new
    f.metrics.temps = {0.0, -5.0, 48.6, std::nan("")};
    Widgets widgets;
    widgets.temp = true;
    // Worked, over 2.0 seconds: rx is 3,000,000 / 2 = 1,500,000, and tx is 7 / 2 = 3.5, sent as 3.
    // mem is total 8000 minus available 3000. Only 48.6 of the temperatures is kept, sent as 49.
    // usb0 has no earlier reading, so it adds nothing yet.
    EXPECT_EQ(figures.measure(widgets, 2.0), (nlohmann::json{{"t", "sys"},
                                                             {"cpu", 13.0},
                                                             {"mem", 5000},
                                                             {"memTotal", 8000},
                                                             {"rx", 1'500'000},
                                                             {"tx", 3},
                                                             {"temp", 49.0},
                                                             {"bat", nullptr},
                                                             {"charging", false}}));

    // eth0's counters are below the last ones, so it adds 0 rather than a negative rate; usb0's rx
    // rose by 100, giving rx 50 over 2 seconds and tx 0.
    f.metrics.net = {{"eth0", 10, 10}, {"usb0", 150, 50}};  // eth0's counters were reset
    // With no memory reading, mem is sent as 0.
    f.metrics.mem.reset();
    f.metrics.bat = platform::BatteryReading{89.5f, true};
    widgets.temp = false;
    int reads = f.metrics.temperature_reads;
    nlohmann::json next = figures.measure(widgets, 2.0);
    EXPECT_EQ(next["rx"], 50);
    EXPECT_EQ(next["tx"], 0);
    EXPECT_EQ(next["cpu"], nullptr);  // no time passed: no load to tell
    EXPECT_EQ(next["mem"], 0);
    EXPECT_EQ(next["temp"], nullptr);
    EXPECT_EQ(f.metrics.temperature_reads, reads);  // sensors are not read while the switch is off
    // The battery's 89.5 is sent rounded to 90.
    EXPECT_EQ(next["bat"], 90.0);
    EXPECT_EQ(next["charging"], true);
}

TEST(MetricsRound, SendsOnlyWhileTheWidgetIsOnAndAFaceShows) {
    MetricsFixture f;
    SystemFigures figures(f.metrics);
    // Flips the sys widget switch under the settings lock.
    auto set_sys = [&f](bool on) { with_lock(f.app->settings, [on](Settings& s) { s.widgets.sys = on; }); };
    struct Step {
        bool sys;
        const char* window;
        bool sent;
    };
    const Step steps[] = {
        {false, "main", false}, {true, "ident-m0", false}, {true, "saver-m1", true}, {false, nullptr, false}};
    for (const Step& step : steps) {
        set_sys(step.sys);
        if (step.window) testing::open_window(f.desktop, step.window);
        std::size_t before = f.effects.desk.size();
        // A round that did not send is what lets the thread sleep until the next change.
        EXPECT_EQ(metrics_round(*f.app, f.desktop.windows(), figures, f.effects), step.sent);
        // The desk list grows only on a send, so its size before and after tells whether this
        // round sent.
        EXPECT_EQ(f.effects.desk.size() > before, step.sent)
            << step.sys << " " << (step.window ? step.window : "");
    }
}

}  // namespace
}  // namespace vt::feeds
