#pragma once

#include <atomic>
#include <cstdint>

// The one clock of the core: every stored or compared time is a now_ms value.
namespace vt {

// Milliseconds since 1970-01-01 00:00:00 UTC, rounded down; 0 for any time before that.
std::int64_t now_ms();

// The conversion now_ms applies to the system's real-time clock reading.
std::int64_t ms_since_epoch(std::int64_t seconds, std::int64_t nanoseconds);

// While one exists, now_ms reads this clock instead of the system's, so tests can step time.
// Any thread may read or step it; only one may exist at a time.
class FakeClock {
public:
    explicit FakeClock(std::int64_t start_ms);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t now() const { return ms_.load(); }
    void set(std::int64_t ms) { ms_.store(ms); }
    void advance(std::int64_t ms) { ms_.fetch_add(ms); }

private:
    std::atomic<std::int64_t> ms_;
};

}  // namespace vt
