/*
 * Holds the POSIX steps behind saving a file: a new, uniquely named file is written and synced
 * beside the target, then renamed over it, and the folder is synced so the rename lasts. Files
 * left by writers that ended before their rename are found by name and removed. Fd owns each
 * descriptor, so every early return closes it.
 */
#include "state/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace vt::posix_file {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

bool make_private_dirs(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        // EEXIST is accepted for each prefix, so folders that already exist keep their mode. The
        // final stat also rejects a non-folder that holds the name.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

ReadStatus read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string& content) {
    // Without O_NONBLOCK opening a pipe waits for a writer; O_NOCTTY keeps a terminal from becoming ours.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd) return errno == ENOENT ? ReadStatus::missing : ReadStatus::failed;
    struct stat info {};
    // The checks run on the opened descriptor, not on the path, so they apply to the very file
    // that is then read.
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        return ReadStatus::failed;
    }
    // content is cleared only once the checks pass. A failure while reading leaves the bytes read
    // so far in it.
    content.clear();
    char buffer[16384];
    while (true) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0) return ReadStatus::ok;
        if (n < 0) {
            if (errno == EINTR) continue;
            return ReadStatus::failed;
        }
        content.append(buffer, static_cast<std::size_t>(n));
        if (content.size() > max_bytes) return ReadStatus::failed;  // it grew while we read
    }
}

namespace {

// Writes every byte, flushes the file to disk and closes it.
bool write_sync_close(Fd fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd.get(), content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(fd.get()) != 0) return false;
    // release hands the descriptor to close, so the Fd destructor does not close it a second time
    // and close's own error is reported. On the early returns, the destructor closes it.
    return ::close(fd.release()) == 0;
}

}  // namespace

std::string write_error_cause(int error) {
    if (error == ENOSPC || error == EDQUOT) return "no space left on the disk";
    if (error == EFBIG) return "file too large";
    return std::strerror(error);
}

std::filesystem::path write_new_synced_file(const std::filesystem::path& stem, std::string_view content,
                                            mode_t mode) {
    // The counter is shared by all calls and threads of this process, so two saves never try the
    // same name. Example: stem "settings.json", pid 4242 and count 7 give "settings.json-4242-7".
    static std::atomic<unsigned> counter{0};
    const std::string prefix = stem.string() + "-" + std::to_string(::getpid()) + "-";
    // A name can only be taken already by a file that a crashed program of the same pid left behind.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = prefix + std::to_string(counter++);
        Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd && errno == EEXIST) continue;
        if (!fd) return {};
        if (write_sync_close(std::move(fd), content)) return path;
        // unlink may change errno, so the write's cause is kept and restored.
        const int cause = errno;
        ::unlink(path.c_str());
        errno = cause;
        return {};
    }
    return {};
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself reaches the disk only with the folder.
    sync_folder(to.parent_path());
    return true;
}

void sync_folder(const std::filesystem::path& dir) {
    Fd folder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
}

namespace {

// The writer's pid in "<stem>-<pid>-<n>", or nothing when `name` is no such name.
std::optional<pid_t> writer_of(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem) || !name.substr(stem.size()).starts_with('-')) return std::nullopt;
    name.remove_prefix(stem.size() + 1);
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const std::size_t dash = name.find('-');
    if (dash == std::string_view::npos || !digits(name.substr(0, dash)) || !digits(name.substr(dash + 1)))
        return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
    // from_chars fails on a pid too large for pid_t, and zero is rejected. Example:
    // "settings.json-4242-7" gives 4242, while "settings.json-4242" gives nothing because it has
    // no second dash.
    if (error != std::errc() || pid <= 0) return std::nullopt;
    return pid;
}

}  // namespace

// A process we may not signal runs too (EPERM), only ESRCH says it is gone.
bool may_still_be_renamed(pid_t writer) {
    // Signal 0 only checks whether the process exists. This process's own pid counts as gone.
    return writer != ::getpid() && (::kill(writer, 0) == 0 || errno != ESRCH);
}

void remove_abandoned_files(const std::filesystem::path& stem) {
    const std::string stem_name = stem.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entry(stem.parent_path(), error);
    // The error_code forms never throw: an unreadable folder or a failed step just ends the scan,
    // and a failed unlink is ignored.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::optional<pid_t> writer = writer_of(entry->path().filename().string(), stem_name);
        if (writer && !may_still_be_renamed(*writer)) ::unlink(entry->path().c_str());
    }
}

}  // namespace vt::posix_file
