/*
 * Picks a folder only this user can enter: an absolute, private XDG_RUNTIME_DIR, else a per-user
 * folder made under $TMPDIR when that is absolute, or under /tmp.
 */
#include "platform/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vt::platform {

namespace fs = std::filesystem;

bool is_private_dir(const fs::path& dir) {
    struct stat info {};
    // lstat leaves links unfollowed, so a link fails the check; 077 forbids any group or other
    // access.
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

fs::path private_temp_dir(const fs::path& tmp) {
    const fs::path usual = tmp / ("vellumtide-" + std::to_string(::getuid()));
    ::mkdir(usual.c_str(), 0700);  // an existing folder is checked below
    // Empty when that folder is another user's, a link or shared.
    return is_private_dir(usual) ? usual : fs::path();
}

fs::path temp_root(const std::string& tmpdir) {
    return !tmpdir.empty() && tmpdir.front() == '/' ? fs::path(tmpdir) : fs::path("/tmp");
}

fs::path runtime_dir(const std::string& xdg_runtime_dir, const std::string& tmpdir) {
    if (!xdg_runtime_dir.empty() && xdg_runtime_dir.front() == '/' && is_private_dir(xdg_runtime_dir))
        return xdg_runtime_dir;
    return private_temp_dir(temp_root(tmpdir));
}

}  // namespace vt::platform
