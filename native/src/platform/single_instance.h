#pragma once
// One running program per user and display. The first launch takes a lock file and listens on a Unix
// socket beside it, both in the user's runtime folder ($XDG_RUNTIME_DIR, else the user's own folder in the
// temporary folder), which no other user can enter; a later launch hands its arguments to the running one
// and ends. The lock says whether a program runs (the kernel drops it when the process dies, so a crash
// leaves nothing that blocks the next start); hand-overs are still accepted only from processes of the
// same user. A user with two sessions (two displays) runs one program in each, as a login session does
// elsewhere.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vt::platform {

using ArgsHandler = std::function<void(std::vector<std::string> args)>;

class SingleInstance {
public:
    virtual ~SingleInstance() = default;
    // Passes hand-overs on: `handler` runs on the main thread (post_main) with the other launch's argv.
    // Hand-overs that came before wait for this call and are passed on first, in their order.
    virtual void listen(ArgsHandler handler) = 0;
};

struct InstanceClaim {
    // False when this launch ends (exit code 0): its arguments went to the running program, or that
    // program did not take them in time (`note` says so).
    bool primary = true;
    // Held by the primary while its loop runs (drop it before the loop goes away); null when the name
    // could not be claimed safely.
    std::unique_ptr<SingleInstance> instance;
    // What the user should read on standard error; empty when the claim went as usual.
    std::string note;
};

// `name` identifies the program ("com.vellumtide.desktop"). Takes a few seconds at most: a launch that
// finds a running program which does not answer in time ends rather than start a second one.
InstanceClaim claim_single_instance(const std::string& name, const std::vector<std::string>& args);

// The socket of `name` on this display, "<runtime folder>/<name>-<$DISPLAY>.socket" (the lock file ends in
// ".lock" instead); empty without a private runtime folder.
std::filesystem::path instance_socket_path(const std::string& name);

}  // namespace vt::platform
