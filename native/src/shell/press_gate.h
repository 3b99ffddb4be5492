#pragma once
// Holding a shortcut down runs its action once.

#include <mutex>
#include <unordered_set>

#include "platform/shortcuts.h"

namespace vt::shell {

// Passes the first press of a key and nothing more until it is released, so the keyboard's
// repeated presses of a held key are ignored.
class PressGate {
public:
    bool should_run(platform::Shortcuts::Id id, platform::KeyState state);
    void clear();

private:
    std::mutex mutex_;
    std::unordered_set<platform::Shortcuts::Id> held_;
};

}  // namespace vt::shell
