#include "platform/user_drag.h"

#include <gtest/gtest.h>

#include <vector>

namespace vt::platform {
namespace {

using std::chrono::milliseconds;

struct Change {
    int at_ms;
    bool button_held;
    bool users;
};

struct Case {
    const char* what;
    bool drag_begun;
    std::vector<Change> changes;
};

const Case kCases[] = {
    {"the window manager's own changes, with no drag", false, {{0, false, false}, {10, true, false}}},
    {"a drag: the changes while the button is held and the last one after its release",
     true,
     {{50, true, true}, {3000, true, true}, {3200, false, true}}},
    {"the first change late on a loaded machine, the button already released",
     true,
     {{2500, false, true}, {2600, false, true}}},
    {"a tile imposed after the drag is over, and after it even with a button held",
     true,
     {{40, true, true}, {1600, false, false}, {1700, true, false}}},
    {"the button unseen (Xwayland): changes that keep coming are the drag's, a late one is not",
     true,
     {{300, false, true}, {1200, false, true}, {2100, false, true}, {3700, false, false}}},
    {"a press that moved nothing: a change long after it is not the drag's", true, {{3001, false, false}}},
};

TEST(UserDrag, OnlyTheChangesOfADragTheUserBeganAreTheirs) {
    const UserDrag::Clock::time_point t0{};
    for (const Case& c : kCases) {
        UserDrag drag;
        if (c.drag_begun) drag.begin(t0);
        for (const Change& change : c.changes) {
            EXPECT_EQ(drag.owns_change(t0 + milliseconds(change.at_ms), change.button_held), change.users)
                << c.what << " at " << change.at_ms << " ms";
        }
    }
}

TEST(UserDrag, ANewPressBeginsANewDrag) {
    const UserDrag::Clock::time_point t0{};
    UserDrag drag;
    drag.begin(t0);
    EXPECT_TRUE(drag.owns_change(t0 + milliseconds(100), true));
    EXPECT_FALSE(drag.owns_change(t0 + milliseconds(2000), false));
    drag.begin(t0 + milliseconds(5000));
    EXPECT_TRUE(drag.owns_change(t0 + milliseconds(7000), false));
}

}  // namespace
}  // namespace vt::platform
