#pragma once
// The page-to-core command dispatcher.

#include "platform/bridge.h"
#include "shell/services.h"

namespace vt::shell {

// Answers one page call: the six quick commands at once on the main thread, the nine server and
// update commands from a worker; any other name is rejected with "Command NAME not found".
void invoke_handler(Shell& shell, const platform::CommandCall& call, platform::Reply reply);

}  // namespace vt::shell
