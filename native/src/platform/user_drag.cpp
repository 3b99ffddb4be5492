#include "platform/user_drag.h"

namespace vt::platform {

bool UserDrag::owns_change(Clock::time_point now, bool button_held) {
    if (!last_seen_) return false;
    if (!button_held && now - *last_seen_ > kSettle) {
        last_seen_.reset();
        return false;
    }
    last_seen_ = now;
    return true;
}

}  // namespace vt::platform
