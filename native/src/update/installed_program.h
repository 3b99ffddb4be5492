#pragma once
// An installed program and the steps that put a new version in its place. The install places each
// version in a folder of its own and points one link at the one in use:
//   PREFIX/lib/vellumtide/0.1.0/bin/vellumtide     the program of one version
//   PREFIX/lib/vellumtide/current -> 0.1.0         the version in use
//   PREFIX/bin/vellumtide -> ../lib/vellumtide/current/bin/vellumtide

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "account/result.h"
#include "update/install_locks.h"

namespace vt::update {

inline constexpr const char* kCurrentLink = "current";
// The private folder an archive is unpacked in, beside the versions, until it takes the version's name.
inline constexpr const char* kIncomingPrefix = ".incoming-";
// The fresh link ".current-<pid>" that replaces "current" by a rename.
inline constexpr const char* kSwitchPrefix = ".current-";
// ROOT/.handed-over-<version>: made by a program just before it hands over to a new version, removed
// once that version is up or its start is cut short by the end of the session. A version counts as one
// that never came up only with this mark: one put in place but never started, one that ran before (an
// older build installed over it), or one the session's end stopped, is not.
inline constexpr const char* kHandedOverPrefix = ".handed-over-";
// Set by the program that starts a new version for it: the version "current" names until the new one is
// up. Only a program started with it may run from a folder that "current" does not name, and only one
// of a version above the one it names.
inline constexpr const char* kReplacesVariable = "VELLUMTIDE_REPLACES";

struct InstalledProgram {
    std::filesystem::path root;  // PREFIX/lib/vellumtide
    std::string running;         // the folder of the running version
    std::string replaces;        // the version in use that this new one takes over from once it is up
};

// The program inside one version's folder.
std::filesystem::path program_in(const std::filesystem::path& version_folder);

// The install `exe` (the running program's real path) belongs to: none when it is not in the
// layout above with "current" pointing at its version (a program run from its build folder), or at
// `replaces`, a version below its own, for a new version started by an update.
std::optional<InstalledProgram> installed_program_of(const std::filesystem::path& exe,
                                                     const std::string& replaces = "");

// The path that always starts the version in use: ROOT/current/bin/vellumtide.
std::filesystem::path launch_path(const InstalledProgram& installed);

// Why an update cannot be installed over this program; none when it can.
std::optional<std::string> why_updates_cannot_install(const std::optional<InstalledProgram>& installed);

// A version put in place and held for the program that will run it.
struct PlacedVersion {
    std::filesystem::path folder;
    VersionHold hold;
};

// Unpacks a verified archive (gzip-compressed tar of one version's folder) into ROOT/`version`
// through a private folder beside it, so a half-unpacked tree never carries the version's name, and
// only once its program ran and said it is `version`. One installation at a time: a version that
// "current" names, or that another program of the install runs, is held and given as it is; one that
// no program runs (an installation that never came up) is unpacked afresh.
account::Result<PlacedVersion> unpack_release(const InstalledProgram& installed,
                                              const std::filesystem::path& archive,
                                              const std::string& version);

// Marks ROOT/`version` as handed over to, before its program is started; none on success, else the
// error text.
std::optional<std::string> mark_handed_over(const InstalledProgram& installed, const std::string& version);

// Removes ROOT/`version` unless "current" names it or a program runs from it; whether it went.
bool remove_version_unless_in_use(const InstalledProgram& installed, const std::string& version);

// For a new version (`replaces` set): it did not fail by itself, because it came up, or because the end of
// the session cut its start short (its display gone, an end request). Its hand-over mark goes, so no
// later start takes it for one that could not start: it stays, to be put in use or offered again.
void clear_hand_over_mark(const InstalledProgram& installed);

// For a new version that is up: clears its mark, then points "current" at it when "current" still names
// the version it replaces (below its own), and from then on it is the version in use (`replaces`
// cleared). None on success, else the error text, and `replaces` stays for the next try. Waits at most
// `wait` for an installation under way.
std::optional<std::string> put_in_use(InstalledProgram& installed,
                                      std::chrono::milliseconds wait = kInstallLockWait);

// The versions above the running one that were handed over to, that no program of the install runs and
// "current" does not name, removed: an update that was started and failed by itself (a crash, an exit
// with an error, a kill) before it came up. `record` is called with each before its folder goes, so a
// program ended in between has kept what it removes.
std::vector<std::string> remove_versions_that_never_came_up(
    const InstalledProgram& installed, const std::function<void(const std::string&)>& record);

// Removes the links ROOT/.current-<pid> that a program ended while it switched "current" left: those whose
// process is gone, as for the settings' temporary files.
void remove_abandoned_switch_links(const std::filesystem::path& root);

}  // namespace vt::update
