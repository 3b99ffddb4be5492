#include "state/config_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/user_folders.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string absolute_or_empty(std::string value) {
    return !value.empty() && value.front() == '/' ? value : "";
}

// Without a home the files go to the folder of this user under the temporary folder; when
// that one is not verifiably ours, a fresh unpredictable folder stands in for this run.
fs::path private_temp_dir(const EnvLookup& env) {
    const fs::path tmp = platform::temp_root(env("TMPDIR"));
    if (fs::path usual = platform::private_temp_dir(tmp); !usual.empty()) return usual;
    std::string pattern = (tmp / "vellumtide-XXXXXX").string();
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

CheckedConfigDir check_config_dir(const fs::path& dir, const EnvLookup& env) {
    struct stat info {};
    // Followed when it is a link: people keep their settings in a folder of dotfiles.
    if (dir.empty() || ::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {dir, ""};
    if (info.st_uid != ::getuid()) {
        // Its owner could read the account's token and put any file in our way.
        const fs::path own = private_temp_dir(env);
        return {own, "Vellumtide: the configuration folder " + dir.string() +
                         " belongs to another user; using " + (own.empty() ? "no folder" : own.string()) +
                         " instead"};
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0) return {dir, ""};
    if (::chmod(dir.c_str(), 0700) != 0)
        return {dir, "Vellumtide: the configuration folder " + dir.string() +
                         " is open to other users and could not be closed"};
    return {dir, "Vellumtide: the configuration folder " + dir.string() +
                     " was open to other users; it is now closed to them (0700)"};
}

fs::path resolve_config_dir() {
    const EnvLookup env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    CheckedConfigDir checked = check_config_dir(resolve_config_dir(env, home_from_password_database()), env);
    if (!checked.note.empty()) std::fprintf(stderr, "%s\n", checked.note.c_str());
    return std::move(checked.dir);
}

}  // namespace vt
