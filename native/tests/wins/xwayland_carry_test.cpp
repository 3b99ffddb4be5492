/*
 * Walks carry_xwayland_settings through sequences of monitor readings and checks the saved
 * settings after each one. One XwaylandSeen persists across a walk's readings, so an output that
 * leaves in one reading can be linked to an unseen output that appears later. The function moves
 * saved settings to the new key, edits the map in place and returns whether anything moved.
 */
#include "wins/xwayland_carry.h"

#include <gtest/gtest.h>

namespace vt::wins {
namespace {

// A monitor of the list: its key and Xwayland's name for it ("" on X11).
MonitorInfo monitor(const std::string& key, const std::string& xwayland_output) {
    MonitorInfo info;
    info.key = key;
    info.name = key;
    info.xwayland_output = xwayland_output;
    return info;
}

// The key is the Xwayland output name itself, as when the session gives a monitor no name of its
// own.
MonitorInfo unnamed(const std::string& output) {
    return monitor(output, output);
}

// Settings told apart only by their face.
MonitorCfg clock(const std::string& face) {
    MonitorCfg cfg;
    cfg.mode = "clock";
    cfg.same = false;
    cfg.look.face = face;
    return cfg;
}

// The expected strings list keys in sorted order, which the map's iteration has to give.
std::string saved_keys(const MonitorMap& saved) {
    std::string out;
    for (const auto& [key, cfg] : saved) out += key + "=" + cfg.look.face + " ";
    return out;
}

// Each step is one reading of the monitor list; the settings after it.
struct Step {
    std::vector<MonitorInfo> monitors;
    std::string expected;
    bool moved;
};

// saved is a copy for each walk, changed by each step and checked after it.
void walk(const char* what, MonitorMap saved, const std::vector<Step>& steps) {
    XwaylandSeen seen;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(carry_xwayland_settings(seen, steps[i].monitors, saved), steps[i].moved)
            << what << ", step " << i;
        EXPECT_EQ(saved_keys(saved), steps[i].expected) << what << ", step " << i;
    }
}

TEST(XwaylandCarry, AnUnnamedOutputPluggedInAgainTakesTheSettingsOfTheOneThatWentAway) {
    const MonitorMap two = {{"XWAYLAND0", clock("flip")}, {"XWAYLAND1", clock("analog")}};
    // Step 1 loses XWAYLAND1 without moving anything. In step 2, XWAYLAND2 arrives with no
    // settings, so it takes analog and the old key goes. The next identical reading moves nothing.
    walk("replugged", two,
         {{{unnamed("XWAYLAND0"), unnamed("XWAYLAND1")}, "XWAYLAND0=flip XWAYLAND1=analog ", false},
          {{unnamed("XWAYLAND0")}, "XWAYLAND0=flip XWAYLAND1=analog ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")}, "XWAYLAND0=flip XWAYLAND2=analog ", true},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")}, "XWAYLAND0=flip XWAYLAND2=analog ", false}});
    // Leaving and arriving within one reading still counts as a replug.
    walk("gone and back between two readings", two,
         {{{unnamed("XWAYLAND0"), unnamed("XWAYLAND1")}, "XWAYLAND0=flip XWAYLAND1=analog ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")}, "XWAYLAND0=flip XWAYLAND2=analog ", true}});
    // XWAYLAND1 left before XWAYLAND2, so XWAYLAND3 takes analog and XWAYLAND4 then takes minimal.
    walk("two gone, back one by one, first gone first served",
         {{"XWAYLAND0", clock("flip")}, {"XWAYLAND1", clock("analog")}, {"XWAYLAND2", clock("minimal")}},
         {{{unnamed("XWAYLAND0"), unnamed("XWAYLAND1"), unnamed("XWAYLAND2")},
           "XWAYLAND0=flip XWAYLAND1=analog XWAYLAND2=minimal ",
           false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")},
           "XWAYLAND0=flip XWAYLAND1=analog XWAYLAND2=minimal ",
           false},
          {{unnamed("XWAYLAND0")}, "XWAYLAND0=flip XWAYLAND1=analog XWAYLAND2=minimal ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND3")},
           "XWAYLAND0=flip XWAYLAND2=minimal XWAYLAND3=analog ",
           true},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND3"), unnamed("XWAYLAND4")},
           "XWAYLAND0=flip XWAYLAND3=analog XWAYLAND4=minimal ",
           true}});
}

TEST(XwaylandCarry, NothingMovesWithoutAnOutputThatWentAwayWithSettings) {
    // Outputs of the first reading are not new, and XWAYLAND1 was never seen, so XWAYLAND2 takes
    // nothing.
    walk("present from the first reading: not new", {{"XWAYLAND1", clock("analog")}},
         {{{unnamed("XWAYLAND0")}, "XWAYLAND1=analog ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")}, "XWAYLAND1=analog ", false}});
    // XWAYLAND1 left with no saved settings, so XWAYLAND2 has nothing to take.
    walk("the one that went away had none", {{"XWAYLAND0", clock("flip")}},
         {{{unnamed("XWAYLAND0"), unnamed("XWAYLAND1")}, "XWAYLAND0=flip ", false},
          {{unnamed("XWAYLAND0")}, "XWAYLAND0=flip ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND2")}, "XWAYLAND0=flip ", false}});
    walk("the new one has its own", {{"XWAYLAND1", clock("analog")}, {"XWAYLAND2", clock("minimal")}},
         {{{unnamed("XWAYLAND1")}, "XWAYLAND1=analog XWAYLAND2=minimal ", false},
          {{unnamed("XWAYLAND2")}, "XWAYLAND1=analog XWAYLAND2=minimal ", false}});
    // An empty reading does not mark XWAYLAND0 as gone, so XWAYLAND1 later gets nothing.
    walk("a failed reading is no unplugging", {{"XWAYLAND0", clock("flip")}},
         {{{unnamed("XWAYLAND0")}, "XWAYLAND0=flip ", false},
          {{}, "XWAYLAND0=flip ", false},
          {{unnamed("XWAYLAND0"), unnamed("XWAYLAND1")}, "XWAYLAND0=flip ", false}});
    // With an empty Xwayland name, DP-1 does not take HDMI-1's settings.
    walk("X11 monitors", {{"HDMI-1", clock("flip")}},
         {{{monitor("HDMI-1", "")}, "HDMI-1=flip ", false}, {{monitor("DP-1", "")}, "HDMI-1=flip ", false}});
}

TEST(XwaylandCarry, AMonitorTheSessionNamesTakesTheSettingsSavedUnderItsXwaylandName) {
    // On the first reading, each named monitor takes the entry saved under its Xwayland name, and
    // that entry goes. When Meta-1 returns under XWAYLAND2, its settings already sit under its own
    // key.
    walk("as an earlier version saved them", {{"XWAYLAND0", clock("flip")}, {"XWAYLAND1", clock("analog")}},
         {{{monitor("Meta-0", "XWAYLAND0"), monitor("Meta-1", "XWAYLAND1")},
           "Meta-0=flip Meta-1=analog ",
           true},
          {{monitor("Meta-0", "XWAYLAND0")}, "Meta-0=flip Meta-1=analog ", false},
          {{monitor("Meta-0", "XWAYLAND0"), monitor("Meta-1", "XWAYLAND2")},
           "Meta-0=flip Meta-1=analog ",
           false}});
    // Meta-0 keeps its own settings, and the XWAYLAND0 entry is left in place.
    walk("its own settings stay", {{"XWAYLAND0", clock("flip")}, {"Meta-0", clock("analog")}},
         {{{monitor("Meta-0", "XWAYLAND0")}, "Meta-0=analog XWAYLAND0=flip ", false}});
}

}  // namespace
}  // namespace vt::wins
