#include "update/installed_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "update/temp_folder.h"

extern char** environ;

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using account::Failure;

// GNU tar keeps every member below the target folder (no absolute names, no ".."); the archive
// was verified before it gets here.
bool untar(const fs::path& archive, const fs::path& into) {
    std::vector<std::string> args{"tar",    "--extract",      "--gzip",      "--no-same-owner",
                                  "--file", archive.string(), "--directory", into.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Its messages would go to the program's own output, which stays quiet; the exit status says enough.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "tar", &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool is_executable_file(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IXUSR) != 0;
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
    std::optional<TempFolder> incoming = TempFolder::make(installed.root, ".incoming-");
    if (!incoming) return Failure{"the update cannot be unpacked: " + std::string(std::strerror(errno))};
    if (!untar(archive, incoming->path())) return Failure{"the update's archive cannot be unpacked"};
    if (!is_executable_file(program_in(incoming->path())))
        return Failure{"the update's archive holds no program at bin/vellumtide"};
    if (version == installed.running) return Failure{"the update is the version that is running"};
    // The unpacked tree keeps the archive's modes; its folder was made private, like the others not.
    std::error_code error;
    fs::permissions(incoming->path(),
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);

    const fs::path target = installed.root / version;
    fs::remove_all(target, error);  // a tree left by an installation that did not finish
    fs::rename(incoming->path(), target, error);
    if (error) return Failure{"the update cannot be put in place: " + error.message()};
    incoming->release();
    return target;
}

std::optional<std::string> switch_current(const InstalledProgram& installed, const std::string& version) {
    const fs::path link = installed.root / kCurrentLink;
    const fs::path fresh = installed.root / (".current-" + std::to_string(::getpid()));
    std::error_code error;
    fs::remove(fresh, error);
    fs::create_directory_symlink(version, fresh, error);
    if (!error) fs::rename(fresh, link, error);
    if (!error) return std::nullopt;
    const std::string cause = error.message();
    fs::remove(fresh, error);
    return "the new version cannot be made the one in use: " + cause;
}

}  // namespace vt::update
