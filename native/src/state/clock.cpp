/*
 * Supplies now_ms from the real-time clock, or from a FakeClock while one is registered in a
 * process-wide atomic pointer.
 */
#include "state/clock.h"

#include <ctime>

namespace vt {
namespace {
std::atomic<FakeClock*> fake_clock{nullptr};
}

std::int64_t ms_since_epoch(std::int64_t seconds, std::int64_t nanoseconds) {
    // Times before the epoch read as 0; 2 s and 500000000 ns give 2500.
    if (seconds < 0) return 0;
    return seconds * 1000 + nanoseconds / 1'000'000;
}

std::int64_t now_ms() {
    if (const FakeClock* fake = fake_clock.load()) return fake->now();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return ms_since_epoch(now.tv_sec, now.tv_nsec);
}

FakeClock::FakeClock(std::int64_t start_ms) : ms_(start_ms) {
    fake_clock.store(this);
}

FakeClock::~FakeClock() {
    fake_clock.store(nullptr);
}

}  // namespace vt
