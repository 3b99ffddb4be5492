#include "platform/loop.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>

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
    loop.post([&] {
        task();
        std::lock_guard lock(mutex);
        done = true;
        done_signal.notify_one();
    });
    std::unique_lock lock(mutex);
    done_signal.wait(lock, [&] { return done; });
}

void fatal(std::string_view text) {
    // Plain write(2): no stdio locks, no allocation, safe from any thread in any state.
    const std::string_view prefix = "vellumtide: ";
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, text.data(), text.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
    ::_exit(101);
}

}  // namespace vt::platform
