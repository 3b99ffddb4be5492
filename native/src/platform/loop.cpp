#include "platform/loop.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>

namespace vt::platform {
namespace {

std::atomic<Loop*> installed_loop{nullptr};

}  // namespace

void set_current_loop(Loop* loop) {
    installed_loop.store(loop);
}

Loop& current_loop() {
    Loop* loop = installed_loop.load();
    if (!loop) fatal("no main loop is running");
    return *loop;
}

void post_main(Task task) {
    current_loop().post(std::move(task));
}

void run_in_pool(Task task) {
    current_loop().run_in_pool(std::move(task));
}

void call_main(const Task& task) {
    Loop& loop = current_loop();
    if (loop.is_main_thread()) {
        task();
        return;
    }
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
    std::exception_ptr failure;
    loop.post([&] {
        // Carried back rather than left to the loop's edge: the waiting caller must wake either way.
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(mutex);
        done = true;
        done_signal.notify_one();
    });
    std::unique_lock lock(mutex);
    done_signal.wait(lock, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
}

void fatal(std::string_view text) {
    // Plain write(2): no stdio locks, no allocation, safe from any thread in any state.
    const std::string_view prefix = "vellumtide: ";
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(101);
}

bool run_guarded(std::string_view doing, const Task& task) {
    std::string reason;
    try {
        task();
        return true;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "an exception of unknown type";
    }
    // One write, so reports from several threads do not interleave.
    const std::string report = "vellumtide: " + std::string(doing) + " failed: " + reason + "\n";
    (void)!::write(STDERR_FILENO, report.data(), report.size());
    return false;
}

}  // namespace vt::platform
