#include "feeds/periodic.h"

#include <pthread.h>

#include <string>
#include <system_error>
#include <thread>

#include "platform/loop.h"

namespace vt::feeds {

void start_periodic_thread(std::chrono::milliseconds period, std::function<void()> round,
                           std::string_view name) {
    try {
        std::thread([period, round = std::move(round), name = std::string(name)] {
            // Named, so a profiler or the benchmark can tell the feeds apart ("vt-ticker").
            pthread_setname_np(pthread_self(), ("vt-" + name).substr(0, 15).c_str());
            while (true) {
                std::this_thread::sleep_for(period);
                round();
            }
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("failed to spawn thread: " + std::string(name));
    }
}

}  // namespace vt::feeds
