#include "state/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vt::posix_file {

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

bool make_private_dirs(const std::filesystem::path& dir) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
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
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
        return ReadStatus::failed;
    }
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
    return ::close(fd.release()) == 0;
}

}  // namespace

bool write_synced_file(const std::filesystem::path& path, std::string_view content, mode_t mode) {
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
    if (!fd) return false;
    // A private file must be private even when an older file of that name was not.
    if ((mode & 077) == 0 && ::fchmod(fd.get(), mode) != 0) return false;
    return write_sync_close(std::move(fd), content);
}

std::filesystem::path write_new_synced_file(const std::filesystem::path& stem, std::string_view content,
                                            mode_t mode) {
    static std::atomic<unsigned> counter{0};
    const std::string prefix = stem.string() + "-" + std::to_string(::getpid()) + "-";
    // A name can only be taken already by a file that a crashed program of the same pid left behind.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path path = prefix + std::to_string(counter++);
        Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (!fd && errno == EEXIST) continue;
        if (!fd) return {};
        if (write_sync_close(std::move(fd), content)) return path;
        ::unlink(path.c_str());
        return {};
    }
    return {};
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) return false;
    // The rename itself reaches the disk only with the folder; a failure here loses nothing.
    Fd folder(::open(to.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
    return true;
}

}  // namespace vt::posix_file
