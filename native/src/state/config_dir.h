#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Where the settings and account files live.
namespace vt {

inline constexpr const char* APP_IDENTIFIER = "com.vellumtide.desktop";

// Looks up an environment variable; empty when unset.
using EnvLookup = std::function<std::string(const char* name)>;

// $XDG_CONFIG_HOME (when absolute), else the home folder ($HOME, else the password
// database's entry) joined with ".config"; then the identifier. Without a usable home: a
// folder of this user under $TMPDIR or /tmp, "vellumtide-<uid>", used only when it is a real
// directory owned by the user and closed to others, else a fresh mkdtemp folder; empty when
// even that fails (the files are then neither read nor written).
std::filesystem::path resolve_config_dir(const EnvLookup& env, const std::string& password_home);

// The folder to use in place of `dir`, and what the user should hear about it on standard error
// (empty when nothing needed saying).
struct CheckedConfigDir {
    std::filesystem::path dir;
    std::string note;
};

// The folder rules: a folder of another user is not used (the folder of this user under the
// temporary folder stands in); one of this user that others can write is closed to 0700. A
// missing folder is fine: the first save makes it private.
CheckedConfigDir check_config_dir(const std::filesystem::path& dir, const EnvLookup& env);

// The process environment and password database, the folder rules applied; notes go to stderr.
std::filesystem::path resolve_config_dir();

}  // namespace vt
