#include "update/temp_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "update/lock_holders.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;

// The folder opened without following a link; -1 when it cannot be.
int open_folder(const fs::path& path) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool belongs_to_this_user(int folder) {
    struct stat info {};
    return ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid();
}

}  // namespace

std::optional<TempFolder> TempFolder::make(const fs::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;  // mode 0700
    const int lock = open_folder(pattern);
    struct stat info {};
    // A clean-up that took the folder for abandoned before it was locked removed it: it has no links left.
    if (lock >= 0 && ::flock(lock, LOCK_SH) == 0 && ::fstat(lock, &info) == 0 && info.st_nlink > 0)
        return TempFolder(pattern, lock);
    if (lock >= 0) ::close(lock);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
    return std::nullopt;
}

void TempFolder::remove_abandoned(const fs::path& parent, const std::string& prefix) {
    std::error_code error;
    for (fs::directory_iterator it(parent, error); !error && it != fs::directory_iterator();
         it.increment(error)) {
        if (!it->path().filename().string().starts_with(prefix)) continue;
        const int folder = open_folder(it->path());
        if (folder < 0) continue;  // a link, something else, or another user's
        std::error_code ignored;   // what cannot be removed is tried again at the next start
        // A version folder being removed is renamed to this prefix, and other users may hold it.
        if (belongs_to_this_user(folder) &&
            (::flock(folder, LOCK_EX | LOCK_NB) == 0 || !held_by_this_user(folder)))
            fs::remove_all(it->path(), ignored);
        ::close(folder);
    }
}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)), lock_(other.lock_) {
    other.path_.clear();
    other.lock_ = -1;
}

int TempFolder::release() {
    path_.clear();
    return std::exchange(lock_, -1);
}

TempFolder::~TempFolder() {
    if (!path_.empty()) {
        std::error_code ignored;  // what cannot be removed stays in a private folder of this user
        std::filesystem::remove_all(path_, ignored);
    }
    if (lock_ >= 0) ::close(lock_);
}

}  // namespace vt::update
