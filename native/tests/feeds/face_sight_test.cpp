#include "feeds/face_sight.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell_services.h"

namespace vt::feeds {
namespace {

using platform::ClientWindow;
using platform::DesktopSight;

ClientWindow placed(std::uint64_t id, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    ClientWindow window;
    window.id = id;
    window.x = x;
    window.y = y;
    window.w = w;
    window.h = h;
    return window;
}

const std::vector<OwnWindow> kOwn = {{"main", 1},     {"clock-m0", 2}, {"wall-m1", 3}, {"mini", 4},
                                     {"saver-m0", 5}, {"ident-m0", 6}, {"clock-m2", 0}};

TEST(UnseenFaces, EveryFaceWhileTheDisplayIsOffOrTheSessionLocked) {
    const std::unordered_set<std::uint64_t> faces = {2, 3, 4, 5};
    EXPECT_EQ(unseen_faces({{}, true, false}, kOwn, true), faces);
    EXPECT_EQ(unseen_faces({{}, false, true}, kOwn, true), faces);
    EXPECT_TRUE(unseen_faces({{}, false, false}, kOwn, true).empty());
}

TEST(UnseenFaces, OurOwnWindowsCoverFacesUnlessTheyAreSeeThrough) {
    // The wallpaper on the second monitor under the main window; the clock under the mini clock and an
    // identify overlay, which are transparent, then both under the screen saver.
    std::vector<ClientWindow> stacking = {placed(3, 1920, 0, 1280, 1024), placed(2, 0, 0, 1920, 1080),
                                          placed(1, 1920, 0, 1280, 1024), placed(4, 0, 0, 1920, 1080),
                                          placed(6, 0, 0, 1920, 1080)};
    EXPECT_EQ(unseen_faces({stacking, false, false}, kOwn, true), (std::unordered_set<std::uint64_t>{3}));
    stacking.push_back(placed(5, 0, 0, 1920, 1080));
    EXPECT_EQ(unseen_faces({stacking, false, false}, kOwn, true),
              (std::unordered_set<std::uint64_t>{2, 3, 4}));

    // Under sway X's order is not what shows (a floating mini clock lies under the main window in it):
    // nothing covers anything, while a display off still hides every face.
    EXPECT_TRUE(unseen_faces({stacking, false, false}, kOwn, false).empty());
    EXPECT_EQ(unseen_faces({stacking, true, false}, kOwn, false),
              (std::unordered_set<std::uint64_t>{2, 3, 4, 5}));
}

TEST(FaceSight, HidesAndShowsEachPageOnlyWhenItsSightChanges) {
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeWindows& windows = desktop.fake_windows();
    platform::WindowOptions options;
    options.label = "clock-m0";
    windows.create(options);
    options.label = "main";
    windows.create(options);
    const std::uint64_t clock = windows.native_id("clock-m0");
    const std::uint64_t main = windows.native_id("main");
    const ClientWindow face = placed(clock, 0, 0, 1920, 1080);
    const ClientWindow cover = placed(main, 0, 0, 1920, 1080);
    platform::fake::FakeWindowManager window_manager;
    FaceSight sight(windows, window_manager);
    auto page_ops = [&windows] {
        int count = 0;
        for (const std::string& entry : windows.journal()) count += entry.rfind("page_visible", 0) == 0;
        return count;
    };

    // follow() also tells whether the full-screen scan must look: at each page shown or hidden, and,
    // while no face can be seen and the scan sleeps, at every change that can bring a full-screen
    // program.
    EXPECT_FALSE(sight.follow({{face}, false, false}));
    EXPECT_EQ(page_ops(), 0);  // a new page is shown already
    EXPECT_TRUE(sight.follow({{face, cover}, false, false}));
    EXPECT_FALSE(windows.find("clock-m0")->page_visible);
    EXPECT_TRUE(windows.find("main")->page_visible);  // not a face
    EXPECT_FALSE(sight.follow({{face, cover}, true, false}));
    EXPECT_EQ(page_ops(), 1);  // still hidden: nothing to do

    // Over the hidden face, a window that only moves (dragged) cannot turn into a full-screen program;
    // one that comes, is resized or is marked full screen can.
    ClientWindow other = placed(7, 100, 100, 800, 600);
    EXPECT_TRUE(sight.follow({{face, cover, other}, false, false}));
    other.x = 300;
    EXPECT_FALSE(sight.follow({{face, cover, other}, false, false}));
    other.w = 1920;
    EXPECT_TRUE(sight.follow({{face, cover, other}, false, false}));
    other.fullscreen = true;
    EXPECT_TRUE(sight.follow({{face, cover, other}, false, false}));
    other.hidden = true;
    EXPECT_TRUE(sight.follow({{face, cover, other}, false, false}));
    EXPECT_TRUE(sight.follow({{face, cover}, false, false}));
    EXPECT_EQ(page_ops(), 1);
    EXPECT_TRUE(sight.follow({{cover, face}, false, false}));
    EXPECT_TRUE(windows.find("clock-m0")->page_visible);
    EXPECT_EQ(page_ops(), 2);
    EXPECT_FALSE(sight.follow({{cover, face}, false, false}));  // in sight: the scan runs anyway
}

}  // namespace
}  // namespace vt::feeds
