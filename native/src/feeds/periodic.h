#pragma once
// The feeds' plain threads: sleep, then work, for the rest of the process.

#include <chrono>
#include <functional>
#include <string_view>

namespace vt::feeds {

// A thread that cannot be started ends the process.
void start_periodic_thread(std::chrono::milliseconds period, std::function<void()> round,
                           std::string_view name);

// The same with a wait that `next_wait` chooses before each round; `round` learns how long it was.
void start_waiting_thread(std::function<std::chrono::milliseconds()> next_wait,
                          std::function<void(std::chrono::milliseconds waited)> round, std::string_view name);

}  // namespace vt::feeds
