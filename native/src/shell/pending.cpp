#include "shell/pending.h"

namespace vt::shell {

namespace {

const std::string kNoServer = "network: the product server is not available in this build";

}  // namespace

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
