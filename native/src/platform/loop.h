#pragma once
// The main loop and the threads around it.
//
// The main thread runs the desktop loop and owns every window and webview. Other threads hand work to it
// with post_main() / call_main(); blocking work (server calls, task commands) goes to the worker pool with
// run_in_pool(). The free functions route to the loop the backend installed with set_current_loop().

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vt::platform {

using Task = std::function<void()>;

// Asked before the program ends. `code` is empty for the request raised when the last window closes and
// set for an explicit exit; returning false refuses the request and the loop goes on.
using ExitHook = std::function<bool(std::optional<int> code)>;

class Loop {
public:
    virtual ~Loop() = default;

    // Runs the loop on the calling (main) thread until an exit request is granted; returns the exit code.
    virtual int run() = 0;
    // Queues `task` to run on the main thread; safe from any thread, also before run().
    virtual void post(Task task) = 0;
    virtual bool is_main_thread() const = 0;
    // Runs `task` on a worker thread of the pool.
    virtual void run_in_pool(Task task) = 0;

    // Asks the exit hook; when granted, calls the exit handlers on the main thread and ends run() with the
    // code (0 when none was given). Safe from any thread.
    virtual void request_exit(std::optional<int> code) = 0;
    virtual void set_exit_hook(ExitHook hook) = 0;
    // Called once on the main thread when the program is about to end, with its exit code.
    virtual void on_exit(std::function<void(int code)> handler) = 0;
};

// The loop the free functions below use; the backend sets it when it starts and clears it when it ends.
void set_current_loop(Loop* loop);
Loop& current_loop();

void post_main(Task task);
// Runs `task` on the main thread and waits for it; inline when already there. An exception `task`
// lets out comes back to the caller. Never call it while holding a lock the main thread may want.
void call_main(const Task& task);
void run_in_pool(Task task);

// call_main for a function with a result.
template <class F>
auto call_main_for(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
        call_main([&] { f(); });
    } else {
        std::optional<R> result;
        call_main([&] { result.emplace(f()); });
        return std::move(*result);
    }
}

// Ends the process at once: the text goes to standard error and nothing is unwound.
[[noreturn]] void fatal(std::string_view text);

// Runs `task` at the loop's edge (a posted task, a worker job, a callback from the desktop): an
// exception it lets out stops there and is reported on standard error as "vellumtide: <doing>
// failed: <reason>", so bad outside data ends its own piece of work and not the program. False when
// the task failed. Failures that leave the program unsound still go through fatal().
bool run_guarded(std::string_view doing, const Task& task);

}  // namespace vt::platform
