#include "platform/user_drag.h"

namespace vt::platform {

void UserDrag::begin(Clock::time_point now) {
    begun_ = now;
    last_change_.reset();
}

bool UserDrag::owns_change(Clock::time_point now, bool button_held) {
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
