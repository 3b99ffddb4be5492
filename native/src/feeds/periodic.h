#pragma once
// The feeds' plain threads and what they sleep on between rounds.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

namespace vt::feeds {

// A count of changes to what the feeds look at (face windows, settings, timers, the main window,
// the monitors). Whoever makes such a change notifies; a sleeping feed wakes and looks again, so
// nothing polls while there is nothing to do.
class Changes {
public:
    std::uint64_t count() const;
    void notify();
    // Sleeps until the count passes `seen` (true) or the wall clock reaches `deadline` (false).
    bool wait_until(std::uint64_t seen, std::chrono::system_clock::time_point deadline) const;
    // Sleeps until the count passes `seen`, however long that takes.
    void wait(std::uint64_t seen) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::uint64_t count_ = 0;
};

// Starts a named plain thread ("vt-" + name) that runs `body` for the rest of the process; a thread
// that cannot be started ends the process.
void start_named_thread(std::string_view name, std::function<void()> body);

// A feed that works only while someone looks at it: sleeps `period`, then runs `round`; when the
// round finds nobody to serve (false), sleeps until the next change before the next period.
void start_gated_thread(std::string_view name, std::chrono::milliseconds period, const Changes& changes,
                        std::function<bool()> round);

}  // namespace vt::feeds
