/*
 * Checks monitor ordering and keys, face page addresses and payloads, and identify overlays
 * against fixed values. The output of build_monitor_list feeds monitor_key_of_label and
 * monitor_json. identify opens one overlay per monitor through a fake desktop and hands each
 * label, with a signal set once its page loads, to a callback.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell_services.h"
#include "wins/face_payload.h"
#include "wins/face_url.h"
#include "wins/identify.h"
#include "wins/monitors.h"

namespace vt::wins {
namespace {

using platform::DisplayMonitor;

// Prints label=key, a star for the primary, and a space after each entry, so an empty list gives
// an empty string.
std::string keys_and_labels(const std::vector<MonitorInfo>& list) {
    std::string out;
    for (const MonitorInfo& m : list) out += m.label + "=" + m.key + (m.primary ? "*" : "") + " ";
    return out;
}

TEST(Monitors, OrderedByPositionWithKeysForRepeatedNames) {
    struct Case {
        std::vector<DisplayMonitor> displays;
        std::string expected;
    };
    // Order follows place: DP-1 at x -1920 comes before HDMI-1, and at equal x the row at y 0
    // comes first. Names are trimmed, a blank one becomes width x height, and repeats get #2, #3
    // in the key while the label stays m<index>.
    const std::vector<Case> cases = {
        {{{"HDMI-1", 0, 0, 1920, 1080, 1, true}, {"DP-1", -1920, 0, 1920, 1080, 1, false}},
         "m0=DP-1 m1=HDMI-1* "},
        {{{"LOW", 0, 1080, 1920, 1080, 1, false}, {"HIGH", 0, 0, 1920, 1080, 1, false}}, "m0=HIGH m1=LOW "},
        {{{" X ", 0, 0, 10, 10, 1, false}, {"X", 10, 0, 10, 10, 1, false}, {"X", 20, 0, 10, 10, 1, false}},
         "m0=X m1=X#2 m2=X#3 "},
        {{{"", 0, 0, 1920, 1080, 1, false}, {"  ", 1920, 0, 1920, 1080, 1, false}},
         "m0=1920x1080 m1=1920x1080#2 "},
        {{{"B", 0, 0, 10, 10, 1, false}, {"A", 0, 0, 10, 10, 1, false}},
         "m0=B m1=A "},  // stable for equal places
        // Names that are not UTF-8 are made valid before they are compared.
        {{{"Dell\xE9", 0, 0, 10, 10, 1, false}, {"Dell\xEA ", 10, 0, 10, 10, 1, false}},
         "m0=Dell\xEF\xBF\xBD m1=Dell\xEF\xBF\xBD#2 "},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_and_labels(build_monitor_list(c.displays)), c.expected);
}

TEST(Monitors, KeyOfAWindowLabel) {
    std::vector<MonitorInfo> list =
        build_monitor_list({{"HDMI-1", 0, 0, 1920, 1080, 1, true}, {"DP-1", 1920, 0, 1920, 1080, 1, false}});
    // HDMI-1 at x 0 is m0 and DP-1 is m1; an index past the list or a label without the suffix
    // gives nullopt.
    EXPECT_EQ(monitor_key_of_label(list, "saver-m0"), "HDMI-1");
    EXPECT_EQ(monitor_key_of_label(list, "clock-m1"), "DP-1");
    EXPECT_EQ(monitor_key_of_label(list, "clock-m9"), std::nullopt);
    EXPECT_EQ(monitor_key_of_label(list, "mini"), std::nullopt);
    EXPECT_EQ(
        monitor_json(list[1]).dump(),
        R"({"h":1080,"key":"DP-1","label":"m1","name":"DP-1","primary":false,"scale":1.0,"w":1920,"x":1920,"y":0})");
}

TEST(FaceUrl, BuildsTheAddressPieceByPiece) {
    struct Case {
        Look look;
        std::string role;
        std::string expected;
    };
    // The Look fields here are, in order, face, a string absent from every address below, the
    // 24-hour, seconds and date flags, and a time zone.
    Look flip;
    Look seoul{"flip", "ignored", true, false, true, "Asia/Seoul"};
    Look design{"d:zAbC-_1", "", true, true, true, ""};
    Look json_design{"d:{\"a\":1}", "", false, false, false, ""};
    Look bare_design{"d:", "", true, true, true, ""};
    Look unknown{"Flip", "", true, true, true, "America/Argentina/Buenos_Aires"};
    // flip gives face=flip but Flip gives no face parameter, and mini gets transparent=1 instead
    // of embed=1. A URL-safe design passes as is, JSON goes as j plus its unpadded base64url, and
    // an empty design leaves just j.
    const std::vector<Case> cases = {
        {flip, "clock", "face.html?role=clock&lang=en&h24=1&sec=1&date=1&face=flip&embed=1"},
        {seoul, "clock", "face.html?role=clock&lang=en&h24=1&sec=0&date=1&face=flip&tz=Asia%2FSeoul&embed=1"},
        {design, "mini", "face.html?role=mini&lang=en&h24=1&sec=1&date=1&d=zAbC-_1&transparent=1"},
        {json_design, "wall", "face.html?role=wall&lang=en&h24=0&sec=0&date=0&d=jeyJhIjoxfQ&embed=1"},
        {bare_design, "saver", "face.html?role=saver&lang=en&h24=1&sec=1&date=1&d=j&embed=1"},
        {unknown, "other",
         "face.html?role=other&lang=en&h24=1&sec=1&date=1&tz=America%2FArgentina%2FBuenos_Aires&embed=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(face_url(c.look, c.role, "en"), c.expected);
    EXPECT_EQ(percent_encode("a b/+~é"), "a%20b%2F%2B~%C3%A9");
    // 0xFF 0xFE splits into the six-bit groups 63, 63 and 56, with two zero bits added, which
    // gives __4 with no padding.
    EXPECT_EQ(base64url("\xff\xfe"), "__4");
}

TEST(FacePayload, RoleOffDimAndWidgetsPerWindow) {
    Settings settings;
    // Under dim, a window on a full-screen monitor is dimmed; the fourth argument turns the clock
    // off but not the saver.
    settings.fullscreen.action = "dim";
    std::unordered_set<std::string> fs{"HDMI-1"};
    nlohmann::json clock = face_payload("clock-m0", std::string("HDMI-1"), true, fs, settings);
    EXPECT_EQ(clock["role"], "clock");
    EXPECT_EQ(clock["dim"], true);
    EXPECT_EQ(clock["off"], true);
    EXPECT_EQ(face_payload("saver-m0", std::string("HDMI-1"), true, fs, settings)["off"], false);
    EXPECT_EQ(face_payload("clock-m1", std::string("DP-1"), false, fs, settings)["dim"], false);
    // Under hide nothing is dimmed, even on a full-screen monitor.
    settings.fullscreen.action = "hide";
    EXPECT_EQ(face_payload("clock-m0", std::string("HDMI-1"), false, fs, settings)["dim"], false);
    settings.widgets.scope = "all";
    // A NaN opacity is sent as JSON null.
    settings.mini.opacity = std::nan("");
    nlohmann::json mini = face_payload("mini", std::nullopt, false, fs, settings);
    EXPECT_EQ(mini["showWidgets"], true);
    EXPECT_EQ(mini["opacity"], nullptr);
    // The role is the label text before its -m<index> suffix.
    EXPECT_EQ(role_of_label("ident-m2"), "ident");
}

TEST(Identify, OneOverlayPerMonitorCentredNumberedAndShownOnceLoaded) {
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeMonitors monitors;
    // A&B #1 at x 0 becomes m0 and is numbered 1; DP-2 becomes m1 and is numbered 2.
    monitors.set({{"DP-2", 1920, 0, 2560, 1440, 1.25, false}, {"A&B #1", 0, 0, 1920, 1080, 1.0, true}});
    std::vector<std::string> closing;
    std::vector<std::shared_ptr<OverlayShown>> shown;
    const auto close_later = [&](const std::string& label, std::shared_ptr<OverlayShown> signal) {
        closing.push_back(label);
        shown.push_back(std::move(signal));
    };
    identify(desktop.windows(), monitors, close_later);

    auto& windows = desktop.fake_windows();
    ASSERT_NE(windows.find("ident-m0"), nullptr);
    ASSERT_NE(windows.find("ident-m1"), nullptr);
    // The & and # in the name each become a space.
    EXPECT_EQ(windows.find("ident-m0")->options.page, "/app/ident.html?n=1&name=A B  1");
    EXPECT_EQ(windows.find("ident-m1")->options.page, "/app/ident.html?n=2&name=DP-2");
    const platform::WindowOptions& overlay = windows.find("ident-m1")->options;
    // Coordinates are in scaled units: 1920/1.25 + (2560/1.25 − 360)/2 = 1536 + 844 = 2380, and y
    // 466 centres a 220-high overlay in 1152 scaled rows.
    EXPECT_DOUBLE_EQ(overlay.position->x, 2380);
    EXPECT_DOUBLE_EQ(overlay.position->y, 466);
    EXPECT_DOUBLE_EQ(overlay.inner_size->w, 360);
    EXPECT_FALSE(overlay.focus);
    EXPECT_FALSE(overlay.resizable);
    EXPECT_TRUE(overlay.transparent && overlay.always_on_top && overlay.skip_taskbar && !overlay.decorations);
    EXPECT_EQ(closing, (std::vector<std::string>{"ident-m0", "ident-m1"}));

    // A blank overlay is never on screen: it shows when its page has loaded, and its time starts then.
    EXPECT_FALSE(windows.find("ident-m0")->visible);
    EXPECT_FALSE(shown[0]->wait(std::chrono::milliseconds(0)));
    platform::WindowEvent loaded;
    loaded.kind = platform::WindowEventKind::Loaded;
    windows.raise("ident-m0", loaded);
    EXPECT_TRUE(windows.find("ident-m0")->visible);
    EXPECT_TRUE(shown[0]->wait(std::chrono::milliseconds(0)));
    // m1 has had no Loaded event, so it stays hidden.
    EXPECT_FALSE(windows.find("ident-m1")->visible);

    identify(desktop.windows(), monitors, close_later);  // both still open: nothing new
    EXPECT_EQ(closing.size(), 2u);

    // With m0 destroyed, identify builds it again, but the create fails and the callback is not
    // called.
    windows.destroy("ident-m0");
    windows.fail_next_create();
    identify(desktop.windows(), monitors, close_later);  // a failed build is skipped silently
    EXPECT_EQ(closing.size(), 2u);

    monitors.set({});
    identify(desktop.windows(), monitors, close_later);
    EXPECT_EQ(closing.size(), 2u);
}

}  // namespace
}  // namespace vt::wins
