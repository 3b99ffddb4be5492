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

// The whole content of a regular file (a link to one is followed) of at most `max_bytes`; `missing`
// only when the file does not exist. Anything else there (a pipe, a device, a folder, a larger
// file) fails without waiting on it or reading it.
ReadStatus read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string& content);

// Creates a file of its own beside `stem` ("<stem>-<pid>-<n>", never an existing one), writes
// `content` with `mode` (less the umask), flushes it to disk and closes it. Its path, or empty
// on failure, with errno saying why (nothing is left behind then).
std::filesystem::path write_new_synced_file(const std::filesystem::path& stem, std::string_view content,
                                            mode_t mode);

// Replaces `to` with `from` by a rename and flushes the folder entry to disk. On failure errno says why.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

// A failed write's cause in the user's words: "no space left on the disk" for a full disk or quota,
// "file too large" past the file size limit (RLIMIT_FSIZE), else the system's text.
std::string write_error_cause(int error);

// Flushes the entries of `dir` (names created, renamed or removed) to disk; a failure loses nothing
// that was on disk before.
void sync_folder(const std::filesystem::path& dir);

// Removes the files that write_new_synced_file(`stem`, …) left in its folder when the process that
// wrote them ended before renaming them ("<stem>-<pid>-<n>" whose pid no longer runs). Files of a
// running process are kept, except this process's own: call it only while no save of `stem` is
// under way here.
void remove_abandoned_files(const std::filesystem::path& stem);

// Whether what process `writer` made to rename into place (a temporary file, a fresh link) may still
// be renamed: while that process runs. This process has no such rename under way (the caller's
// promise), so one with its pid is an earlier program's.
bool may_still_be_renamed(pid_t writer);

}  // namespace vt::posix_file
