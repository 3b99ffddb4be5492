#include "shell/first_face.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "shell/effects.h"
#include "shell_fixture.h"

namespace vt::shell {
namespace {

using testing::ShellFixture;

platform::WindowOptions face_window(const std::string& label) {
    platform::WindowOptions options;
    options.label = label;
    options.page = "/face.html?role=clock";
    return options;
}

// Runs the fake loop's posted work until the main window exists; false after the deadline.
bool main_window_built(ShellFixture& f) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        f.desktop.fake_loop().run_posted();
        if (f.desktop.fake_windows().find("main")) return true;
        std::this_thread::yield();
    }
    return false;
}

TEST(FirstFace, WithoutFaceWindowsTheMainWindowIsBuiltAtOnce) {
    ShellFixture f;
    show_main_window_after_faces(f.shell, true);
    ASSERT_NE(f.desktop.fake_windows().find("main"), nullptr);
    EXPECT_TRUE(f.desktop.fake_windows().find("main")->visible);
}

TEST(FirstFace, WithAFaceWindowTheMainWindowWaitsForItsHelloAndKeepsHowTheStartAsked) {
    for (bool show : {true, false}) {
        ShellFixture f;
        ASSERT_TRUE(f.desktop.windows().create(face_window("clock-HDMI-1")));
        show_main_window_after_faces(f.shell, show);
        f.desktop.fake_loop().run_posted();
        EXPECT_EQ(f.desktop.fake_windows().find("main"), nullptr);
        f.shell.first_face.mark();
        f.shell.first_face.mark();  // a second face page's hello changes nothing
        ASSERT_TRUE(main_window_built(f));
        EXPECT_EQ(f.desktop.fake_windows().find("main")->visible, show);
    }
}

TEST(FirstFace, AMainWindowOpenedMeanwhileIsLeftAsItIs) {
    ShellFixture f;
    ASSERT_TRUE(f.desktop.windows().create(face_window("mini")));
    show_main_window_after_faces(f.shell, true);
    show_main_window(f.shell, true);  // the tray, a later launch or an alarm
    f.desktop.windows().hide("main");
    f.desktop.fake_loop().run_posted();
    f.shell.first_face.mark();
    // The held start runs as a posted task; once it has, the window is still the hidden one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int ran = 0;
    while (ran == 0 && std::chrono::steady_clock::now() < deadline) {
        ran = f.desktop.fake_loop().run_posted();
        std::this_thread::yield();
    }
    ASSERT_GT(ran, 0);
    EXPECT_FALSE(f.desktop.fake_windows().find("main")->visible);
}

}  // namespace
}  // namespace vt::shell
