#include "platform/user_drag.h"

namespace vt::platform {

void UserDrag::begin(Clock::time_point now) {
    begun_ = now;
    last_change_.reset();
}

void UserDrag::pointer_left(bool button_held) {
    pointer_taken_ = button_held;
}

void UserDrag::pointer_entered(Clock::time_point now, bool button_held) {
    if (pointer_taken_ && !button_held) released(now);
}

void UserDrag::released(Clock::time_point now) {
    // The release counts as the drag's change: the manager's last one follows it at once.
    pointer_taken_ = false;
    if (!begun_) begun_ = now;
    last_change_ = now;
}

bool UserDrag::owns_change(Clock::time_point now, bool button_held) {
    // Released since the manager took the pointer, with no return seen: this is the drag's last change.
    if (pointer_taken_ && !button_held) released(now);
    button_held = button_held || pointer_taken_;
    if (!begun_ && button_held) begin(now);
    if (!begun_) return false;
    const Clock::duration quiet = now - last_change_.value_or(*begun_);
    if (!button_held && quiet > (last_change_ ? Clock::duration(kSettle) : Clock::duration(kFirstChange))) {
        begun_.reset();
        return false;
    }
    last_change_ = now;
    return true;
}

}  // namespace vt::platform
