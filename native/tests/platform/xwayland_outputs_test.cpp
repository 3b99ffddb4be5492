#include "platform/xwayland_outputs.h"

#include <gtest/gtest.h>

#include "platform/sway_outputs.h"

namespace vt::platform {
namespace {

std::string names(const std::vector<DisplayMonitor>& monitors) {
    std::string out;
    for (const DisplayMonitor& m : monitors) out += m.name + "(" + m.xwayland_output + ") ";
    return out;
}

TEST(XwaylandOutputs, TakeTheConnectorOfTheSessionOutputAtTheirPlaceAndSize) {
    struct Case {
        const char* what;
        std::vector<DisplayMonitor> monitors;
        std::vector<SessionOutput> outputs;
        std::string expected;
    };
    const DisplayMonitor left{"XWAYLAND0", 0, 0, 1920, 1080, 1, true};
    const DisplayMonitor right{"XWAYLAND2", 1920, 0, 1920, 1080, 1, false};
    const std::vector<Case> cases = {
        {"both named",
         {left, right},
         {{"Meta-1", 1920, 0, 1920, 1080}, {"Meta-0", 0, 0, 1920, 1080}},
         "Meta-0(XWAYLAND0) Meta-1(XWAYLAND2) "},
        {"the session does not tell", {left, right}, {}, "XWAYLAND0(XWAYLAND0) XWAYLAND2(XWAYLAND2) "},
        {"another size at that place", {left}, {{"DP-1", 0, 0, 1280, 1024}}, "XWAYLAND0(XWAYLAND0) "},
        {"mirrored: two at one place",
         {left},
         {{"DP-1", 0, 0, 1920, 1080}, {"DP-2", 0, 0, 1920, 1080}},
         "XWAYLAND0(XWAYLAND0) "},
        {"X11's own names stay",
         {{"HDMI-1", 0, 0, 1920, 1080, 1, true}},
         {{"DP-1", 0, 0, 1920, 1080}},
         "HDMI-1() "},
        {"not Xwayland's numbering",
         {{"XWAYLAND", 0, 0, 1920, 1080}, {"XWAYLAND1a", 1920, 0, 1920, 1080}},
         {{"DP-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1920, 1080}},
         "XWAYLAND() XWAYLAND1a() "},
    };
    for (const Case& c : cases) {
        std::vector<DisplayMonitor> monitors = c.monitors;
        name_xwayland_outputs(monitors, c.outputs);
        EXPECT_EQ(names(monitors), c.expected) << c.what;
    }
}

TEST(SwayOutputs, ActiveOutputsWithTheirConnectorAndPlace) {
    const char* reply = R"([
        {"name": "HEADLESS-1", "make": "headless", "model": "headless", "serial": "", "active": true,
         "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "scale": 1.0},
        {"name": "HDMI-A-1", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}},
        {"name": "DP-2", "active": true, "rect": {"x": -1280, "y": 40, "width": 1280, "height": 1024}},
        {"name": "DP-3", "active": true, "rect": {"x": "0", "y": 0, "width": 1280, "height": 1024}},
        {"name": 7, "active": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024}},
        "garbage"
    ])";
    std::vector<SessionOutput> outputs = sway_outputs_from_reply(reply);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].connector, "HEADLESS-1");
    EXPECT_EQ(outputs[1].connector, "DP-2");
    EXPECT_EQ(outputs[1].x, -1280);
    EXPECT_EQ(outputs[1].y, 40);
    EXPECT_EQ(outputs[1].w, 1280u);
    EXPECT_EQ(outputs[1].h, 1024u);
    for (const char* unreadable : {"", "{", "{}", "[[[]]]", "null"})
        EXPECT_TRUE(sway_outputs_from_reply(unreadable).empty());
}

TEST(SwayOutputs, NoneWithoutASway) {
    EXPECT_TRUE(read_sway_outputs("/nonexistent/sway-ipc.sock").empty());
    EXPECT_TRUE(read_sway_outputs(std::string(200, 'x')).empty());
}

}  // namespace
}  // namespace vt::platform
