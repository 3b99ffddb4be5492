/*
 * Lets the main window wait for the first face page to say hello. mark sets loaded_ once, and wait
 * waits up to a limit for heard_ to be ready. show_main_window_after_faces shows the window at
 * once when there is no face window, or else after that wait, back on the loop.
 */
#include "shell/first_face.h"

#include <system_error>
#include <thread>

#include "shell/effects.h"
#include "wins/face_window_plan.h"
#include "wins/main_window.h"

namespace vt::shell {

void FirstFace::mark() {
    // exchange lets only the first mark set the promise; a second set_value would throw.
    if (!marked_.exchange(true)) loaded_.set_value();
}

bool FirstFace::wait(std::chrono::milliseconds limit) const {
    return heard_.wait_for(limit) == std::future_status::ready;
}

void show_main_window_after_faces(Shell& shell, bool show) {
    if (!wins::any_face_window(shell.os.windows.labels())) {
        show_main_window(shell, show);
        return;
    }
    try {
        std::thread([&shell, show] {
            shell.first_face.wait(kFirstFaceAllowance);
            shell.os.loop.post([&shell, show] {
                // Checked again on the loop, so the main window is not shown a second time if it
                // was made meanwhile.
                if (!shell.os.windows.exists(wins::kMainLabel)) show_main_window(shell, show);
            });
        }).detach();
    } catch (const std::system_error&) {
        // If no thread can be started, the window is shown without waiting.
        show_main_window(shell, show);
    }
}

}  // namespace vt::shell
