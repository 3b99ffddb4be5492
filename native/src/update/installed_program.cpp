#include "update/installed_program.h"

#include <fcntl.h>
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
#include "update/version_order.h"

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

// The pid in "<prefix><pid>"; none for any other name.
std::optional<pid_t> pid_after(const std::string& prefix, const std::string& name) {
    if (!name.starts_with(prefix)) return std::nullopt;
    const std::string_view digits = std::string_view(name).substr(prefix.size());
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

// Points "current" at ROOT/`version` with one rename; none on success, else the error text.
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

// Only ever forward: an older program started with a stale VELLUMTIDE_REPLACES naming a newer version
// in use would otherwise put itself in its place.
bool may_take_over(const std::string& running, const std::string& replaces) {
    const std::optional<bundle::Version> new_version = parse_version(running);
    const std::optional<bundle::Version> old_version = parse_version(replaces);
    return new_version && old_version && is_newer(*new_version, *old_version);
}

fs::path handed_over_mark(const InstalledProgram& installed, const std::string& version) {
    return installed.root / (kHandedOverPrefix + version);
}

bool was_handed_over(const InstalledProgram& installed, const std::string& version) {
    struct stat mark {};
    return ::lstat(handed_over_mark(installed, version).c_str(), &mark) == 0 && S_ISREG(mark.st_mode);
}

// Renamed first to a name the clean-up of unfinished installations removes, so that a removal cut
// short never leaves part of a tree under the version's name. With the install lock held.
bool remove_version_folder(const InstalledProgram& installed, const std::string& version) {
    const fs::path going = installed.root / (std::string(kIncomingPrefix) + "removed-" + version + "-" +
                                             std::to_string(::getpid()));
    std::error_code error;
    fs::rename(installed.root / version, going, error);
    if (error) return false;
    fs::remove(handed_over_mark(installed, version), error);
    fs::remove_all(going, error);
    return true;
}

account::Result<PlacedVersion> held(const fs::path& folder) {
    std::optional<VersionHold> hold = VersionHold::take(folder);
    if (hold) return PlacedVersion{folder, std::move(*hold)};
    if (errno == EWOULDBLOCK)
        return Failure{"the update cannot be put in place: " + folder.string() +
                       " is locked by another process"};
    return Failure{"the update cannot be put in place: " + std::string(std::strerror(errno))};
}

}  // namespace

fs::path program_in(const fs::path& version_folder) {
    return version_folder / "bin" / "vellumtide";
}

std::optional<InstalledProgram> installed_program_of(const fs::path& exe, const std::string& replaces) {
    const fs::path bin = exe.parent_path();
    if (exe.filename() != "vellumtide" || bin.filename() != "bin") return std::nullopt;
    const fs::path version_folder = bin.parent_path();
    const fs::path root = version_folder.parent_path();
    std::error_code error;
    if (!fs::is_symlink(root / kCurrentLink, error)) return std::nullopt;
    InstalledProgram installed{root, version_folder.filename().string(), ""};
    if (fs::equivalent(root / kCurrentLink, version_folder, error) && !error) return installed;
    // A new version started by an update, before it is put in use.
    installed.replaces = replaces;
    if (!may_take_over(installed.running, replaces) || current_version(installed) != replaces)
        return std::nullopt;
    return installed;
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

account::Result<PlacedVersion> unpack_release(const InstalledProgram& installed, const fs::path& archive,
                                              const std::string& version) {
    if (version == installed.running) return Failure{"the update is the version that is running"};
    const account::Result<InstallLock> lock = InstallLock::take(installed.root);
    if (account::failed(lock)) return std::get<Failure>(lock);
    const fs::path target = installed.root / version;
    std::error_code error;
    // Another program of this install (one per display) put it in place, and it is in use or starting.
    if (current_version(installed) == version || (fs::exists(target, error) && VersionHold::is_held(target)))
        return held(target);
    if (fs::exists(target, error) && !remove_version_folder(installed, version))
        return Failure{"the update cannot be put in place: " + target.string() + " cannot be removed"};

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
    // A mark a removal cut short left belongs to an earlier installation of this version.
    fs::remove(handed_over_mark(installed, version), error);
    // Its folder was made private; the rest of the tree has its normalised modes already. Its lock,
    // taken while no one else could open it, stays on as the hold: once others can open the folder,
    // none can lock it exclusively until the program that runs it ends.
    fs::permissions(incoming->path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    fs::rename(incoming->path(), target, error);
    if (error) return Failure{"the update cannot be put in place: " + error.message()};
    return PlacedVersion{target, VersionHold::of_locked_folder(incoming->release())};
}

std::optional<std::string> mark_handed_over(const InstalledProgram& installed, const std::string& version) {
    const fs::path mark = handed_over_mark(installed, version);
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return "the new version cannot start: " + mark.string() + " cannot be made: " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
}

bool remove_version_unless_in_use(const InstalledProgram& installed, const std::string& version) {
    const account::Result<InstallLock> lock = InstallLock::take(installed.root);
    return !account::failed(lock) && current_version(installed) != version &&
           !VersionHold::is_held(installed.root / version) && remove_version_folder(installed, version);
}

void clear_hand_over_mark(const InstalledProgram& installed) {
    std::error_code ignored;  // a mark left counts only while "current" does not name the version
    if (!installed.replaces.empty()) fs::remove(handed_over_mark(installed, installed.running), ignored);
}

std::optional<std::string> put_in_use(InstalledProgram& installed, std::chrono::milliseconds wait) {
    if (!may_take_over(installed.running, installed.replaces)) return std::nullopt;
    clear_hand_over_mark(installed);  // it is up, whether or not it can be put in use now
    const account::Result<InstallLock> lock = InstallLock::take(installed.root, wait);
    if (account::failed(lock))
        return "the new version cannot be made the one in use: " + account::failure_text(lock);
    // Another program of the install may have put this version, or a later one, in use already.
    const bool still_replaced = current_version(installed) == installed.replaces;
    std::optional<std::string> failed =
        still_replaced ? switch_current(installed, installed.running) : std::nullopt;
    if (!failed) installed.replaces.clear();
    return failed;
}

std::vector<std::string> remove_versions_that_never_came_up(
    const InstalledProgram& installed, const std::function<void(const std::string&)>& record) {
    std::vector<std::string> removed;
    const account::Result<InstallLock> lock = InstallLock::take(installed.root);
    const std::optional<bundle::Version> running = parse_version(installed.running);
    if (account::failed(lock) || !running || !installed.replaces.empty() ||
        current_version(installed) != installed.running)
        return removed;
    std::error_code error;
    for (fs::directory_iterator it(installed.root, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const std::optional<bundle::Version> version = parse_version(name);
        std::error_code ignored;
        if (version && is_newer(*version, *running) && was_handed_over(installed, name) &&
            !it->is_symlink(ignored) && it->is_directory(ignored) && !VersionHold::is_held(it->path()))
            removed.push_back(name);
    }
    std::erase_if(removed, [&](const std::string& name) {
        record(name);
        return !remove_version_folder(installed, name);
    });
    return removed;
}

void remove_abandoned_switch_links(const fs::path& root) {
    std::error_code error;
    for (fs::directory_iterator it(root, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        const std::optional<pid_t> switcher = pid_after(kSwitchPrefix, it->path().filename().string());
        std::error_code ignored;  // what cannot be removed is tried again at the next start
        if (switcher && it->is_symlink(ignored) && !posix_file::may_still_be_renamed(*switcher))
            fs::remove(it->path(), ignored);
    }
}

}  // namespace vt::update
