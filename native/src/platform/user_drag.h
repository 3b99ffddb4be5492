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
    // Longer than the gap between the press and the manager's first move, and between the release and
    // its last one; a pause in the drag with the button held keeps it going however long it lasts.
    static constexpr std::chrono::milliseconds kSettle{500};

    // The program started a move or resize drag from the user's press.
    void begin(Clock::time_point now) { last_seen_ = now; }
    // Whether the window's change at `now` belongs to the drag. The drag goes on while the button is seen
    // held or the window keeps changing; once neither happened for kSettle it is over, for good. (Where
    // the button cannot be seen, as under Xwayland while the compositor moves the window, the changes
    // alone keep it going.)
    bool owns_change(Clock::time_point now, bool button_held);

private:
    std::optional<Clock::time_point> last_seen_;
};

}  // namespace vt::platform
