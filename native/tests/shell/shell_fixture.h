/*
 * Builds a Shell whose platform services are fakes and whose face windows, timers, account tasks
 * and background append one string per call to a shared Journal, so a test can compare the calls
 * with an expected order. Each ShellFixture gets its own temporary directory, named from the
 * process id and a per-process counter; the App is made on that directory and the destructor
 * removes it. The Shell is declared last because its initializer takes references to the
 * directory, the fakes and the recorders, which must already be constructed. The recorders are
 * declared after the Journal they hold.
 */
#pragma once
// A shell over fake desktop services and recording stand-ins for the other parts.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"
#include "platform/fake/fake_shell_services.h"
#include "shell/services.h"
#include "shell/tray.h"

namespace vt::shell::testing {

// Every call the other parts received, in order ("sync_clock_windows", "start_timer timer 5", …).
struct Journal {
    std::vector<std::string> calls;
    void note(std::string call) { calls.push_back(std::move(call)); }
};

class RecordingFaces final : public FaceWindows {
public:
    explicit RecordingFaces(Journal& journal) : journal_(journal) {}
    void sync_clock_windows() override {
        journal_.note("sync_clock_windows");
        // The hook runs after the call is noted, so it sees the other parts as they stand at the
        // moment the windows are built.
        if (on_sync_clock_windows) on_sync_clock_windows();
    }
    void sync_mini_window() override { journal_.note("sync_mini_window"); }
    void set_saver(bool on) override { journal_.note(on ? "set_saver on" : "set_saver off"); }
    void push_face() override { journal_.note("push_face"); }

    std::function<void()> on_sync_clock_windows;  // looks at the other parts as the windows are built

private:
    Journal& journal_;
};

class RecordingTimers final : public Timers {
public:
    explicit RecordingTimers(Journal& journal) : journal_(journal) {}
    void start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) override {
        // Minutes are appended only when given: ("timer", 5) notes "start_timer timer 5", while
        // ("pomo", nullopt) notes "start_timer pomo".
        journal_.note("start_timer " + kind + (minutes ? " " + std::to_string(*minutes) : ""));
    }
    void stop_timer() override { journal_.note("stop_timer"); }

private:
    Journal& journal_;
};

class RecordingAccount final : public AccountTasks {
public:
    explicit RecordingAccount(Journal& journal) : journal_(journal) {}
    TaskResult auth_send(const std::string& email) override { return note("auth_send " + email); }
    TaskResult auth_verify(const std::string& email, const std::string& code, bool agree) override {
        return note("auth_verify " + email + " " + code + (agree ? " agree" : ""));
    }
    TaskResult auth_nick(const std::string& nick) override { return note("auth_nick " + nick); }
    TaskResult auth_logout() override { return note("auth_logout"); }
    // Answers "login_required" without noting the call, so it never shows in the journal.
    TaskResult my_designs() override { return std::string("login_required"); }
    TaskResult sync_push() override { return note("sync_push"); }
    TaskResult sync_pull() override {
        // Throws before noting, so a failed pull leaves no journal entry.
        if (sync_pull_throws) throw std::runtime_error("unexpected reply");
        return note("sync_pull");
    }
    TaskResult update_check() override { return note("update_check"); }
    TaskResult update_install() override { return note("update_install"); }
    void install_update() override { journal_.note("install_update"); }
    void start_update_loop() override { journal_.note("start_update_loop"); }
    void auto_sync_thread() override { journal_.note("auto_sync_thread"); }

    bool sync_pull_throws = false;

private:
    TaskResult note(std::string call) {
        journal_.note(std::move(call));
        // Every noted task succeeds with a JSON null.
        return nlohmann::json(nullptr);
    }
    Journal& journal_;
};

class RecordingBackground final : public Background {
public:
    explicit RecordingBackground(Journal& journal) : journal_(journal) {}
    void start() override { journal_.note("background start"); }
    void release_keep_awake() override { journal_.note("release_keep_awake"); }
    // Both kinds of notice only bump the counter and are not journaled.
    void notice_change() override { ++notices; }
    void notice_sight_change() override { ++notices; }

    int notices = 0;

private:
    Journal& journal_;
};

struct ShellFixture {
    explicit ShellFixture(Settings settings = {}, Account account = {})
        : dir(std::filesystem::temp_directory_path() /
              ("vt-shell-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++))),
          shell{make_app(dir, std::move(settings), std::move(account)),
                {desktop.loop(), desktop.windows(), desktop.bridge(), monitors, tray, shortcuts, autostart,
                 notifier},
                {faces, timers, account_tasks, background}} {
        // Every fixture starts with one monitor, HDMI-1.
        monitors.set({{"HDMI-1", 0, 0, 1920, 1080, 1.0, true}});
    }
    ~ShellFixture() { std::filesystem::remove_all(dir); }

    // Shows the tray icon as setup does.
    bool with_tray() { return create_tray(shell, "png"); }

    // A function-local static, so the count is shared by every fixture in the process and keeps
    // directory names apart even when one test builds several fixtures.
    static int& counter() {
        static int n = 0;
        return n;
    }

    std::filesystem::path dir;
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeMonitors monitors;
    platform::fake::FakeTray tray;
    platform::fake::FakeShortcuts shortcuts;
    platform::fake::FakeAutostart autostart;
    platform::fake::FakeNotifier notifier;
    Journal journal;
    RecordingFaces faces{journal};
    RecordingTimers timers{journal};
    RecordingAccount account_tasks{journal};
    RecordingBackground background{journal};
    Shell shell;
};

}  // namespace vt::shell::testing
