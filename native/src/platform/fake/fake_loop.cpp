/*
 * Stands in for the event loop on one thread. Posted tasks and pool jobs wait in two queues under
 * one mutex and run only inside run(), on the calling thread, so worker work happens in a fixed
 * order. run() drains the posted tasks, then the pool jobs, and stops once an exit code is set or
 * a round finds both queues empty. request_exit lets an exit hook veto the exit, and calls the
 * on_exit handlers before it stores the code.
 */
#include "platform/fake/fake_desktop.h"

namespace vt::platform::fake {

FakeLoop::FakeLoop() : main_thread_(std::this_thread::get_id()) {}

FakeLoop::~FakeLoop() = default;

int FakeLoop::run() {
    // Pool jobs run only in a round where no posted task ran, because && stops at the first
    // nonzero count; a round that runs nothing ends run.
    while (!exit_code_) {
        if (run_posted() == 0 && run_pool() == 0) break;
    }
    return exit_code_.value_or(0);
}

void FakeLoop::post(Task task) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
}

bool FakeLoop::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

void FakeLoop::run_in_pool(Task task) {
    std::lock_guard lock(mutex_);
    pool_.push_back(std::move(task));
}

void FakeLoop::request_exit(std::optional<int> code) {
    // A hook that returns false vetoes the exit: no handler runs, no code is stored and run keeps
    // going.
    if (exit_hook_ && !exit_hook_(code)) return;
    const int final_code = code.value_or(0);
    for (auto& handler : exit_handlers_) handler(final_code);
    exit_code_ = final_code;
}

void FakeLoop::set_exit_hook(ExitHook hook) {
    exit_hook_ = std::move(hook);
}

void FakeLoop::on_exit(std::function<void(int code)> handler) {
    exit_handlers_.push_back(std::move(handler));
}

std::optional<Task> FakeLoop::next_posted() {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return std::nullopt;
    Task task = std::move(posted_.front());
    posted_.pop_front();
    return task;
}

int FakeLoop::run_posted() {
    int count = 0;
    while (auto task = next_posted()) {
        run_guarded("a task on the main thread", *task);
        ++count;
    }
    return count;
}

int FakeLoop::run_pool() {
    int count = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(mutex_);
            if (pool_.empty()) break;
            task = std::move(pool_.front());
            pool_.pop_front();
        }
        run_guarded("a worker job", task);
        ++count;
    }
    // Tasks that the jobs posted run before this returns, but they are left out of the count.
    run_posted();
    return count;
}

}  // namespace vt::platform::fake
