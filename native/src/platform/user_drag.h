#pragma once
// Tells a window's moves and resizes the user makes from those the window manager makes on its own. A
// tiling manager fits a window to its tile, a compositor places it where it likes; only a change that
// belongs to a drag the user began is theirs: one the program started from their press in the window, or
// the window manager's own move or resize (Alt+drag), which shows only as a button held at its changes.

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
    // The pointer left the window; with a button held, the window manager took it from the user's press
    // for its own move or resize, and the changes until the release are the drag's. The release shows as
    // the pointer's return with no button held or as a change read with none held, which is the drag's
    // last (fluxbox sends the last place just after the release).
    void pointer_left(bool button_held);
    // The pointer came back into the window. With no button held, after the window manager's drag that
    // is its release, and a change that follows as closely as the drag's changes follow each other is the
    // drag's (openbox sends the new place only now). With a button held the manager is still dragging: GTK
    // may tell of the pointer back in the window in the middle of the drag (openbox, the pointer moved in
    // coarse steps), and then tells of nothing at the release.
    void pointer_entered(Clock::time_point now, bool button_held);
    // Whether the window's change at `now` belongs to the drag; `button_held`: a pointer button is held at
    // the change. A change with a button held begins a drag when none is going on (the window manager's
    // own grab, whose press the program never sees). The drag goes on while the button is seen held or
    // the changes keep coming; once a change comes later than that, it is over. (Where the button cannot
    // be seen, as under Xwayland while the compositor moves the window, the changes alone keep it going.)
    bool owns_change(Clock::time_point now, bool button_held);

private:
    void released(Clock::time_point now);

    std::optional<Clock::time_point> begun_;
    std::optional<Clock::time_point> last_change_;
    bool pointer_taken_ = false;
};

}  // namespace vt::platform
