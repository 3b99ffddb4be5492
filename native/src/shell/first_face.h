#pragma once
// At start the main window waits for the first face page. Two web processes started together hold each
// other back, and the face on a monitor is what is looked at first; the main window's page is asked for
// once a face page has said hello, or after kFirstFaceAllowance when none does.

#include <atomic>
#include <chrono>
#include <future>

namespace vt::shell {

struct Shell;

inline constexpr std::chrono::milliseconds kFirstFaceAllowance{5000};

// Whether a face page has loaded since the start, heard once.
class FirstFace {
public:
    FirstFace() : heard_(loaded_.get_future().share()) {}
    void mark();
    // True when a face page loaded within `limit`.
    bool wait(std::chrono::milliseconds limit) const;

private:
    std::atomic<bool> marked_ = false;
    std::promise<void> loaded_;
    std::shared_future<void> heard_;
};

// Builds the main window (shown or not) at once when setup built no face window, else once the first face
// page has loaded; a window that something else built meanwhile is left as it is.
void show_main_window_after_faces(Shell& shell, bool show);

}  // namespace vt::shell
