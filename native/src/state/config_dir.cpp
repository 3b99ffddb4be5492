#include "state/config_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string absolute_or_empty(std::string value) {
    return !value.empty() && value.front() == '/' ? value : "";
}

// A folder only this user can reach: a real directory (not a link), owned by the user, closed
// to group and others.
bool is_private_dir(const fs::path& dir) {
    struct stat info {};
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 077) == 0;
}

// Without a home the files go to a folder of this user under the temporary folder. Its name is
// predictable, so it is used only when it is verifiably ours; otherwise a fresh unpredictable
// folder stands in for this run.
fs::path private_temp_dir(const EnvLookup& env) {
    std::string tmp = absolute_or_empty(env("TMPDIR"));
    if (tmp.empty()) tmp = "/tmp";
    const fs::path usual = fs::path(tmp) / ("vellumtide-" + std::to_string(::getuid()));
    ::mkdir(usual.c_str(), 0700);  // an existing folder is checked below
    if (is_private_dir(usual)) return usual;
    std::string pattern = (fs::path(tmp) / "vellumtide-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) return {};  // no folder: the files are neither read nor written
    return fs::path(name.data());
}

std::string home_from_password_database() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr)
        return "";
    return result->pw_dir ? result->pw_dir : "";
}

}  // namespace

fs::path resolve_config_dir(const EnvLookup& env, const std::string& password_home) {
    std::string base = absolute_or_empty(env("XDG_CONFIG_HOME"));
    if (base.empty()) {
        std::string home = absolute_or_empty(env("HOME"));
        if (home.empty()) home = absolute_or_empty(password_home);
        if (!home.empty()) base = (fs::path(home) / ".config").string();
    }
    if (base.empty()) return private_temp_dir(env);
    return fs::path(base) / APP_IDENTIFIER;
}

fs::path resolve_config_dir() {
    const EnvLookup env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    return resolve_config_dir(env, home_from_password_database());
}

}  // namespace vt
