#include "update/installed_program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "state/posix_file.h"
#include "update/program_trial.h"
#include "update/release_archive.h"
#include "update/temp_folder.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using account::Failure;

// bin/vellumtide as a regular, executable file in a real bin folder of a real version folder: no
// step is a link that could lead elsewhere (into the running version, say).
bool holds_program(const fs::path& version_folder) {
    struct stat folder {};
    struct stat bin {};
    struct stat program {};
    return ::lstat(version_folder.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
           ::lstat((version_folder / "bin").c_str(), &bin) == 0 && S_ISDIR(bin.st_mode) &&
           ::lstat(program_in(version_folder).c_str(), &program) == 0 && S_ISREG(program.st_mode) &&
           (program.st_mode & S_IXUSR) != 0;
}

// The pid in ".current-<pid>"; none for any other name.
std::optional<pid_t> switcher_of(const std::string& name) {
    if (!name.starts_with(kSwitchPrefix)) return std::nullopt;
    const std::string_view digits = std::string_view(name).substr(std::strlen(kSwitchPrefix));
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

// The version "current" names; empty when it names none.
std::string current_version(const InstalledProgram& installed) {
    std::error_code error;
    const fs::path target = fs::read_symlink(installed.root / kCurrentLink, error);
    return error ? std::string() : target.filename().string();
}

}  // namespace

fs::path program_in(const fs::path& version_folder) {
    return version_folder / "bin" / "vellumtide";
}

std::optional<InstalledProgram> installed_program_of(const fs::path& exe) {
    const fs::path bin = exe.parent_path();
    if (exe.filename() != "vellumtide" || bin.filename() != "bin") return std::nullopt;
    const fs::path version_folder = bin.parent_path();
    const fs::path root = version_folder.parent_path();
    std::error_code error;
    if (!fs::is_symlink(root / kCurrentLink, error)) return std::nullopt;
    if (!fs::equivalent(root / kCurrentLink, version_folder, error) || error) return std::nullopt;
    return InstalledProgram{root, version_folder.filename().string()};
}

fs::path launch_path(const InstalledProgram& installed) {
    return program_in(installed.root / kCurrentLink);
}

std::optional<std::string> why_updates_cannot_install(const std::optional<InstalledProgram>& installed) {
    if (!installed)
        return std::string(
            "This copy of Vellumtide was not installed with cmake --install, so updates cannot be "
            "installed into it");
    if (::access(installed->root.c_str(), W_OK | X_OK) != 0)
        return "Vellumtide is installed in " + installed->root.string() +
               ", where this user cannot write; update it the way it was installed";
    return std::nullopt;
}

account::Result<fs::path> unpack_release(const InstalledProgram& installed, const fs::path& archive,
                                         const std::string& version) {
    if (version == installed.running) return Failure{"the update is the version that is running"};
    const fs::path target = installed.root / version;
    // Another program of this install (one per display) put it in place and in use already.
    if (current_version(installed) == version) return target;
    std::optional<TempFolder> incoming = TempFolder::make(installed.root, kIncomingPrefix);
    if (!incoming) return Failure{"the update cannot be unpacked: " + std::string(std::strerror(errno))};
    if (std::optional<std::string> refused = unpack_archive(archive, incoming->path()))
        return Failure{*refused};
    if (!holds_program(incoming->path()))
        return Failure{"the update's archive holds no program at bin/vellumtide"};
    if (std::optional<std::string> fails = why_program_does_not_run(program_in(incoming->path()), version))
        return Failure{*fails};
    // The try ran the new program, which could change its own tree: what is renamed is checked again.
    if (!holds_program(incoming->path()))
        return Failure{"the update's archive holds no program at bin/vellumtide"};
    // Its folder was made private; the rest of the tree has its normalised modes already.
    std::error_code error;
    fs::permissions(incoming->path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);

    fs::remove_all(target, error);  // a tree left by an installation that did not finish
    fs::rename(incoming->path(), target, error);
    if (error) return Failure{"the update cannot be put in place: " + error.message()};
    incoming->release();
    return target;
}

std::optional<std::string> switch_current(const InstalledProgram& installed, const std::string& version) {
    if (current_version(installed) == version) return std::nullopt;
    const fs::path link = installed.root / kCurrentLink;
    const fs::path fresh = installed.root / (kSwitchPrefix + std::to_string(::getpid()));
    std::error_code error;
    fs::remove(fresh, error);
    fs::create_directory_symlink(version, fresh, error);
    if (!error) fs::rename(fresh, link, error);
    if (!error) return std::nullopt;
    const std::string cause = error.message();
    fs::remove(fresh, error);
    return "the new version cannot be made the one in use: " + cause;
}

void remove_abandoned_switch_links(const fs::path& root) {
    std::error_code error;
    for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::optional<pid_t> switcher = switcher_of(it->path().filename().string());
        std::error_code ignored;  // what cannot be removed is tried again at the next start
        if (switcher && it->is_symlink(ignored) && !posix_file::may_still_be_renamed(*switcher))
            fs::remove(it->path(), ignored);
    }
}

}  // namespace vt::update
