#pragma once
// Updates as the program meets them: the check with its announcement, the background loop, and the
// installation that puts a new version in place and starts it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/result.h"
#include "shell/services.h"
#include "update/installed_program.h"
#include "update/updater.h"

namespace vt::shell {

// What keeps the end of the session from splitting a hand-over, on the main thread that makes it.
struct HandOverGuard {
    // True when the session is not ending (no end request, the display still there), and from then on
    // the display's loss waits for the exec; false, holding nothing, when it is ending.
    std::function<bool()> hold = [] { return true; };
    // After an exec that failed: the display's loss ends the program again.
    std::function<void()> let_go = [] {};
};

class ProgramUpdates {
public:
    // `installed` is the install the running program belongs to; none for a program run elsewhere.
    // `args` are the program's arguments as the system gave them, for the new version to start with.
    // `guard` holds the end of the session off the hand-over; a program whose session is ending starts no
    // new version.
    ProgramUpdates(update::UpdaterSettings settings, std::optional<update::InstalledProgram> installed,
                   std::vector<std::string> args, HandOverGuard guard = {})
        : settings_(std::move(settings)),
          installed_(std::move(installed)),
          args_(std::move(args)),
          guard_(std::move(guard)) {}
    void attach(Shell& shell) { shell_ = &shell; }

    // Asks the update server. A success records the found version (or none) in the runtime block,
    // announces a version that was not held before, and ranks above any that never came up (as the
    // configuration folder remembers), when `announce` is on,
    // and refreshes the tray menu and the pages; a failure changes nothing.
    account::Result<std::optional<std::string>> check_update(bool announce);

    // The page commands: the found version or null; null, an error text, or no return at all when
    // the new version starts in place of this process. When it cannot start, this version stays in use
    // and this program goes on; the text says why.
    TaskResult update_check();
    TaskResult update_install();

    // Puts this program's version in use when it was started by an update (it is up: its main loop
    // runs and its tray is made), or removes the updates that never came up and says so; removes what
    // unfinished installations left; then checks 10 s after start and every 6 hours while
    // General.auto_update is on, trying again before each check to put its version in use if that failed.
    void start_update_loop();

private:
    account::Result<update::PlacedVersion> put_in_place(const update::Release& release);
    std::string start_new_version(update::PlacedVersion placed, const std::string& version);
    std::optional<std::string> hand_over(update::PlacedVersion& placed, const std::string& version);
    std::string gave_up_starting(update::PlacedVersion placed, const std::string& version,
                                 const std::string& cause);
    void come_up();
    void remove_install_leftovers();

    Shell* shell_ = nullptr;
    update::UpdaterSettings settings_;
    std::optional<update::InstalledProgram> installed_;
    std::vector<std::string> args_;
    HandOverGuard guard_;
};

}  // namespace vt::shell
