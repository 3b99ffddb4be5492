#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Small POSIX file steps for the settings and account files. Each reports success as a bool
// so the callers can decide which errors they drop.
namespace vt::posix_file {

// An open file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&&) = delete;
    Fd(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Creates every missing folder of `dir` with mode 0700; true when it exists afterwards.
bool make_private_dirs(const std::filesystem::path& dir);

enum class ReadStatus { ok, missing, failed };

// The whole content of a file; `missing` only when the file does not exist.
ReadStatus read_whole_file(const std::filesystem::path& path, std::string& content);

// Creates or truncates `path` with `mode` (exactly that when it grants others nothing), writes every byte,
// flushes it to disk and closes it.
bool write_synced_file(const std::filesystem::path& path, std::string_view content, mode_t mode);

// Waits for an exclusive lock on the folder, held until the returned descriptor closes, so
// programs sharing the folder take turns. An empty Fd when the folder cannot be locked.
Fd lock_folder(const std::filesystem::path& dir);

// Replaces `to` with `from` by a rename and flushes the folder entry to disk.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vt::posix_file
