#pragma once
// One running program per user and display. The first launch claims a name (an abstract Unix socket, so
// it needs no session bus and frees itself when the process dies); a later launch hands its arguments to
// the running one and ends. Hand-overs are accepted only from processes of the same user. A user with
// two sessions (two displays) runs one program in each, as a login session does elsewhere.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt::platform {

using ArgsHandler = std::function<void(std::vector<std::string> args)>;

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Starts taking hand-overs; `handler` runs on the main thread (post_main) with the other launch's argv.
    virtual void listen(ArgsHandler handler) = 0;
};

struct InstanceClaim {
    // False when the arguments went to the running program: the caller exits with code 0.
    bool primary = true;
    // Held by the primary while its loop runs (drop it before the loop goes away); null when the name
    // could not be claimed safely.
    std::unique_ptr<SingleInstance> instance;
};

// `name` identifies the program ("com.vellumtide.desktop").
InstanceClaim claim_single_instance(const std::string& name, const std::vector<std::string>& args);

// The abstract socket name claimed for `name`: "<name>-<uid>-<$DISPLAY>" (without the leading NUL).
std::string instance_socket_name(const std::string& name);

}  // namespace vt::platform
