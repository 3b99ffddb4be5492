/*
 * Tests whether a window still covers its whole monitor and counts the put-backs of one clock in a
 * row.
 */
#include "wins/put_back.h"

#include <cstdint>

namespace vt::wins {

bool off_its_monitor(platform::PhysicalPosition at, platform::PhysicalSize size, const MonitorInfo& monitor) {
    const std::int64_t left = at.x, top = at.y;
    // Widened to 64 bits so that an edge plus a width near the int32 limit cannot wrap.
    return left > monitor.x || top > monitor.y || left + size.w < std::int64_t{monitor.x} + monitor.w ||
           top + size.h < std::int64_t{monitor.y} + monitor.h;
}

PutBacks::Step PutBacks::settled(bool off_monitor) {
    if (!off_monitor) {
        in_a_row_ = 0;
        return Step::Stay;
    }
    if (in_a_row_ > kInARow) return Step::Stay;
    // From 0 while off: Again, Again, then GiveUp with the count at 3, after which the check above
    // answers Stay until an in-place call resets it.
    return ++in_a_row_ <= kInARow ? Step::Again : Step::GiveUp;
}

}  // namespace vt::wins
