#include "feeds/periodic.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/loop.h"

namespace vt::feeds {

void start_waiting_thread(std::function<std::chrono::milliseconds()> next_wait,
                          std::function<void(std::chrono::milliseconds waited)> round,
                          std::string_view name) {
    try {
        std::thread([next_wait = std::move(next_wait), round = std::move(round), name = std::string(name)] {
            // Named, so a profiler or the benchmark can tell the feeds apart ("vt-ticker").
            pthread_setname_np(pthread_self(), ("vt-" + name).substr(0, 15).c_str());
            while (true) {
                std::chrono::milliseconds wait = next_wait();
                std::this_thread::sleep_for(wait);
                round(wait);
            }
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("failed to spawn thread: " + std::string(name));
    }
}

void start_periodic_thread(std::chrono::milliseconds period, std::function<void()> round,
                           std::string_view name) {
    start_waiting_thread([period] { return period; }, [round = std::move(round)](auto) { round(); }, name);
}

}  // namespace vt::feeds
