/*
 * A mutex-guarded set of held ids: a press passes only when its id was not yet in the set, and a
 * release removes it.
 */
#include "shell/press_gate.h"

namespace vt::shell {

bool PressGate::should_run(platform::Shortcuts::Id id, platform::KeyState state) {
    std::lock_guard lock(mutex_);
    if (state == platform::KeyState::released) {
        held_.erase(id);
        return false;
    }
    return held_.insert(id).second;
}

void PressGate::clear() {
    std::lock_guard lock(mutex_);
    held_.clear();
}

}  // namespace vt::shell
