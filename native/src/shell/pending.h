#pragma once
// Stand-in for the part of the program that later work provides: the updater. It does the least that
// keeps the rest of the program sound.

#include "shell/services.h"

namespace vt::shell {

// No update service yet: no update is ever found and nothing checks for one.
class PendingUpdates {
public:
    TaskResult update_check() { return nlohmann::json(nullptr); }
    TaskResult update_install() { return nlohmann::json(nullptr); }
    void install_update() {}
    void start_update_loop() {}
};

}  // namespace vt::shell
