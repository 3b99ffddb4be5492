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
    {"the window manager's own changes, with no drag and no button held",
     false,
     {{0, false, false}, {10, false, false}}},
    {"the window manager's move grab (Alt+drag): the changes while a button is held, the last one read after "
     "the release, and none after the drag",
     false,
     {{0, false, false}, {100, true, true}, {2000, true, true}, {2300, false, true}, {3900, false, false}}},
    {"a drag: the changes while the button is held and the last one after its release",
     true,
     {{50, true, true}, {3000, true, true}, {3200, false, true}}},
    {"the first change late on a loaded machine, the button already released",
     true,
     {{2500, false, true}, {2600, false, true}}},
    {"a tile imposed after the drag is over", true, {{40, true, true}, {1600, false, false}}},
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

TEST(UserDrag, TheWindowManagersDragHoldsThePointerUntilTheReleaseAndItsLastChangeFollows) {
    const UserDrag::Clock::time_point t0{};
    // Fluxbox: the last place comes after the release, before the pointer is seen back.
    UserDrag fluxbox;
    fluxbox.pointer_left(true);
    EXPECT_TRUE(fluxbox.owns_change(t0 + milliseconds(10000), false));
    fluxbox.pointer_entered(t0 + milliseconds(10100), false);
    EXPECT_FALSE(fluxbox.owns_change(t0 + milliseconds(11700), false));
    // Openbox: nothing while it moves the window, the new place once the pointer is back.
    UserDrag openbox;
    openbox.pointer_left(true);
    openbox.pointer_entered(t0 + milliseconds(10000), false);
    EXPECT_TRUE(openbox.owns_change(t0 + milliseconds(10100), false));
    EXPECT_FALSE(openbox.owns_change(t0 + milliseconds(11700), false));
    // Openbox with the pointer moved in coarse steps: the pointer is told back while the button is still
    // held, and the release comes with no return; the new place, read after the release, is the drag's
    // however long the drag went on.
    UserDrag coarse;
    coarse.pointer_left(true);
    coarse.pointer_entered(t0 + milliseconds(200), true);
    EXPECT_TRUE(coarse.owns_change(t0 + milliseconds(6000), false));
    EXPECT_FALSE(coarse.owns_change(t0 + milliseconds(7600), false));
    // The pointer going and coming back with no button held is no drag.
    UserDrag passing;
    passing.pointer_left(false);
    EXPECT_FALSE(passing.owns_change(t0 + milliseconds(100), false));
    passing.pointer_entered(t0 + milliseconds(200), false);
    EXPECT_FALSE(passing.owns_change(t0 + milliseconds(300), false));
}

}  // namespace
}  // namespace vt::platform
