#pragma once
// Tells a window's moves and resizes the user makes from those the window manager makes on its own. A
// tiling manager fits a window to its tile, a compositor places it where it likes; only a change that
// belongs to a drag the user began in the window is theirs.

#include <chrono>
#include <optional>

namespace vt::platform {

class UserDrag {
public:
    using Clock = std::chrono::steady_clock;
    // From the press to the first change: the manager takes the drag over only once it has read the
    // program's request, and moves the window only at the next motion; on a loaded machine that is late.
    static constexpr std::chrono::milliseconds kFirstChange{3000};
    // Between one change and the next, or the last one after the release: the program may read them late
    // on a loaded machine, where the last one comes after the release is seen.
    static constexpr std::chrono::milliseconds kSettle{1500};

    // The program started a move or resize drag from the user's press.
    void begin(Clock::time_point now);
    // Whether the window's change at `now` belongs to the drag. The drag goes on while the button is seen
    // held or the changes keep coming; once a change comes later than that, it is over. (Where the button
    // cannot be seen, as under Xwayland while the compositor moves the window, the changes alone keep it
    // going.)
    bool owns_change(Clock::time_point now, bool button_held);

private:
    std::optional<Clock::time_point> begun_;
    std::optional<Clock::time_point> last_change_;
};

}  // namespace vt::platform
