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
std::filesystem::path resolve_config_dir();  // the process environment and password database

}  // namespace vt
