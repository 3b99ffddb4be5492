#include "shell/pending.h"

#include "shell/effects.h"

namespace vt::shell {

namespace {

const std::string kNoServer = "network: the product server is not available in this build";

}  // namespace

void PendingFaceWindows::sync_clock_windows() {
    emit_state(*shell_);
}

void PendingFaceWindows::set_saver(bool on) {
    if (on) return;
    with_lock(shell_->app->rt, [](Runtime& rt) { rt.saver = false; });
    emit_state(*shell_);
}

TaskResult PendingAccountTasks::auth_send(const std::string&) {
    return kNoServer;
}
TaskResult PendingAccountTasks::auth_verify(const std::string&, const std::string&, bool) {
    return kNoServer;
}
TaskResult PendingAccountTasks::auth_nick(const std::string&) {
    return kNoServer;
}

}  // namespace vt::shell
