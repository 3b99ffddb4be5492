#pragma once
// Test doubles of the desktop backend: they record what the core asked for and let a test drive the rest
// (run queued main-thread work, raise window events, call commands as a page would).

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop.h"

namespace vt::platform::fake {

// The thread that creates it counts as the main thread. Posted work and pool tasks wait in queues until
// the test runs them, so ordering stays under the test's control.
class FakeLoop final : public Loop {
public:
    FakeLoop();
    ~FakeLoop() override;

    int run() override;  // runs queued work until an exit is granted
    void post(Task task) override;
    bool is_main_thread() const override;
    void run_in_pool(Task task) override;
    void request_exit(std::optional<int> code) override;
    void set_exit_hook(ExitHook hook) override;
    void on_exit(std::function<void(int code)> handler) override;

    // Runs posted main-thread work (also work posted while running); returns how many ran.
    int run_posted();
    // Runs queued pool tasks on the calling thread, then the main-thread work they posted.
    int run_pool();
    std::optional<int> exit_code() const { return exit_code_; }

private:
    std::optional<Task> next_posted();

    std::thread::id main_thread_;
    mutable std::mutex mutex_;
    std::deque<Task> posted_;
    std::deque<Task> pool_;
    ExitHook exit_hook_;
    std::vector<std::function<void(int)>> exit_handlers_;
    std::optional<int> exit_code_;
};

struct FakeWindow {
    WindowOptions options;
    std::string url;
    PhysicalPosition position;
    PhysicalSize size;
    double scale = 1.0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool fullscreen = false;
    bool focused = false;
    bool ignore_cursor_events = false;
    bool page_visible = true;
    WindowEventHandler handler;
};

class FakeWindows final : public Windows {
public:
    bool create(const WindowOptions& options) override;
    bool exists(const std::string& label) override;
    std::vector<std::string> labels() override;
    void set_event_handler(const std::string& label, WindowEventHandler handler) override;
    std::optional<PhysicalPosition> position(const std::string& label) override;
    std::optional<PhysicalPosition> outer_position(const std::string& label) override;
    std::optional<PhysicalSize> size(const std::string& label) override;
    std::optional<double> scale_factor(const std::string& label) override;
    bool set_position(const std::string& label, PhysicalPosition position) override;
    bool set_size(const std::string& label, PhysicalSize size) override;
    bool show(const std::string& label) override;
    bool hide(const std::string& label) override;
    bool is_visible(const std::string& label) override;
    bool is_minimized(const std::string& label) override;
    bool minimize(const std::string& label) override;
    bool unminimize(const std::string& label) override;
    bool toggle_maximize(const std::string& label) override;
    bool set_fullscreen(const std::string& label, bool on) override;
    bool focus(const std::string& label) override;
    bool set_ignore_cursor_events(const std::string& label, bool ignore) override;
    bool set_page_visible(const std::string& label, bool visible) override;
    bool is_page_visible(const std::string& label) override;
    bool close(const std::string& label) override;
    bool destroy(const std::string& label) override;
    std::optional<std::string> url(const std::string& label) override;
    bool navigate(const std::string& label, const std::string& url) override;
    std::uint64_t native_id(const std::string& label) override;

    // The recorded window, for assertions; null when there is none.
    const FakeWindow* find(const std::string& label) const;
    // Raises an event as the window system would; returns the event after the handler saw it.
    WindowEvent raise(const std::string& label, WindowEvent event);
    // Every operation in order, as "op label" ("create clock-m0", "navigate clock-m0"), for tests of
    // sequencing.
    std::vector<std::string> journal() const;
    // Makes the next create() fail, as a build error would.
    void fail_next_create() { fail_next_create_ = true; }

private:
    FakeWindow* window(const std::string& label);
    void note(const std::string& op, const std::string& label);

    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, FakeWindow>> windows_;
    std::vector<std::string> journal_;
    bool fail_next_create_ = false;
};

struct EmittedEvent {
    std::string target;  // empty for every window, else the label
    std::string event;
    nlohmann::json payload;
};

class FakeBridge final : public Bridge {
public:
    void set_command_handler(CommandHandler handler) override;
    void emit(const std::string& event, const nlohmann::json& payload) override;
    void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) override;

    // Calls a command as a page in window `label` would; the outcome is there once the reply is sent
    // (at once, or after the test ran the loop's queues for a task command).
    std::shared_ptr<std::optional<Reply::Outcome>> invoke(const std::string& name, nlohmann::json args,
                                                          const std::string& label);
    std::vector<EmittedEvent> events() const;
    void clear_events();

private:
    mutable std::mutex mutex_;
    CommandHandler handler_;
    std::vector<EmittedEvent> events_;
};

class FakeLauncher final : public Launcher {
public:
    bool open_url(const std::string& url) override;
    std::vector<std::string> opened() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
};

// All four, with the loop installed as the current loop for its lifetime.
class FakeDesktop final : public Desktop {
public:
    FakeDesktop();
    ~FakeDesktop() override;
    Loop& loop() override { return loop_; }
    Windows& windows() override { return windows_; }
    Bridge& bridge() override { return bridge_; }
    Launcher& launcher() override { return launcher_; }

    FakeLoop& fake_loop() { return loop_; }
    FakeWindows& fake_windows() { return windows_; }
    FakeBridge& fake_bridge() { return bridge_; }
    FakeLauncher& fake_launcher() { return launcher_; }

private:
    FakeLoop loop_;
    FakeWindows windows_;
    FakeBridge bridge_;
    FakeLauncher launcher_;
};

}  // namespace vt::platform::fake
