/*
 * Runs setup against a ShellFixture with XDG_CONFIG_HOME pointed at the fixture's temporary
 * directory. It checks that the clock windows are built before the tray icon is created and before
 * any shortcut is registered. It also checks that setup reports failure when the tray cannot be
 * created.
 */
#include "shell/lifecycle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "shell_fixture.h"

namespace vt::shell {
namespace {

using testing::ShellFixture;

TEST(Setup, BuildsTheFaceWindowsBeforeTheTrayAndTheShortcuts) {
    ShellFixture f;
    std::filesystem::create_directories(f.dir);
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", f.dir.c_str(), 1), 0);
    // Both start at the values the test expects not to see, so the checks below fail if
    // sync_clock_windows is never called.
    bool tray_at_faces = true;
    std::size_t shortcuts_at_faces = 1;
    f.faces.on_sync_clock_windows = [&f, &tray_at_faces, &shortcuts_at_faces] {
        tray_at_faces = f.tray.created;
        shortcuts_at_faces = f.shortcuts.registered.size();
    };

    ASSERT_TRUE(setup(f.shell, {"vellumtide"}, "png"));
    ::unsetenv("XDG_CONFIG_HOME");

    EXPECT_FALSE(tray_at_faces);
    EXPECT_EQ(shortcuts_at_faces, 0U);
    EXPECT_TRUE(f.tray.created);
    EXPECT_FALSE(f.shortcuts.registered.empty()) << "the default shortcuts are taken after the windows";
}

TEST(Setup, FailsWhenTheTrayIconCannotBeShown) {
    ShellFixture f;
    std::filesystem::create_directories(f.dir);
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", f.dir.c_str(), 1), 0);
    f.tray.fail_create = true;
    EXPECT_FALSE(setup(f.shell, {"vellumtide"}, "png"));
    ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vt::shell
