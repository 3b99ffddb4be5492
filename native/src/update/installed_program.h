#pragma once
// An installed program and the steps that put a new version in its place. The install places each
// version in a folder of its own and points one link at the one in use:
//   PREFIX/lib/vellumtide/0.1.0/bin/vellumtide     the program of one version
//   PREFIX/lib/vellumtide/current -> 0.1.0         the version in use
//   PREFIX/bin/vellumtide -> ../lib/vellumtide/current/bin/vellumtide

#include <filesystem>
#include <optional>
#include <string>

#include "account/result.h"

namespace vt::update {

inline constexpr const char* kCurrentLink = "current";
// The private folder an archive is unpacked in, beside the versions, until it takes the version's name.
inline constexpr const char* kIncomingPrefix = ".incoming-";
// The fresh link ".current-<pid>" that replaces "current" by a rename.
inline constexpr const char* kSwitchPrefix = ".current-";

struct InstalledProgram {
    std::filesystem::path root;  // PREFIX/lib/vellumtide
    std::string running;         // the folder of the running version
};

// The program inside one version's folder.
std::filesystem::path program_in(const std::filesystem::path& version_folder);

// The install `exe` (the running program's real path) belongs to: none when it is not in the
// layout above with "current" pointing at its version (a program run from its build folder).
std::optional<InstalledProgram> installed_program_of(const std::filesystem::path& exe);

// The path that always starts the version in use: ROOT/current/bin/vellumtide.
std::filesystem::path launch_path(const InstalledProgram& installed);

// Why an update cannot be installed over this program; none when it can.
std::optional<std::string> why_updates_cannot_install(const std::optional<InstalledProgram>& installed);

// Unpacks a verified archive (gzip-compressed tar of one version's folder) into ROOT/`version`
// through a private folder beside it, so a half-unpacked tree never carries the version's name, and
// only once its program ran and said it is `version`. The version "current" names is never replaced:
// when it is `version`, that tree is the one given.
account::Result<std::filesystem::path> unpack_release(const InstalledProgram& installed,
                                                      const std::filesystem::path& archive,
                                                      const std::string& version);

// Points "current" at ROOT/`version` with one rename; none on success, else the error text.
std::optional<std::string> switch_current(const InstalledProgram& installed, const std::string& version);

// Removes the links ROOT/.current-<pid> that a program ended during switch_current left: those whose
// process is gone, as for the settings' temporary files.
void remove_abandoned_switch_links(const std::filesystem::path& root);

}  // namespace vt::update
