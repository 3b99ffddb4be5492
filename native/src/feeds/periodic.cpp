#include "feeds/periodic.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/loop.h"

namespace vt::feeds {

std::uint64_t Changes::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void Changes::notify() {
    {
        std::lock_guard lock(mutex_);
        ++count_;
    }
    changed_.notify_all();
}

// The deadline is on the wall clock, so a sleep across a suspend or a change of the computer's time
// ends when the wall clock says, not that much later.
bool Changes::wait_until(std::uint64_t seen, std::chrono::system_clock::time_point deadline) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, deadline, [&] { return count_ != seen; });
}

void Changes::wait(std::uint64_t seen) const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return count_ != seen; });
}

void start_named_thread(std::string_view name, std::function<void()> body) {
    try {
        std::thread([body = std::move(body), name = std::string(name)] {
            // Named, so a profiler or the benchmark can tell the feeds apart ("vt-ticker").
            pthread_setname_np(pthread_self(), ("vt-" + name).substr(0, 15).c_str());
            body();
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("failed to spawn thread: " + std::string(name));
    }
}

void start_gated_thread(std::string_view name, std::chrono::milliseconds period, const Changes& changes,
                        std::function<bool()> round) {
    start_named_thread(name, [period, &changes, round = std::move(round)] {
        while (true) {
            std::this_thread::sleep_for(period);
            // Counted before the round looks, so a change while it looks is not missed.
            std::uint64_t seen = changes.count();
            if (!round()) changes.wait(seen);
        }
    });
}

}  // namespace vt::feeds
