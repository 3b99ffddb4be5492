#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Where the settings and account files live.
namespace vt {

inline constexpr const char* APP_IDENTIFIER = "com.vellumtide.desktop";

// Looks up an environment variable; empty when unset.
using EnvLookup = std::function<std::string(const char* name)>;

// $XDG_CONFIG_HOME (when absolute) or $HOME/.config (or the user's home from the password
// database), joined with the identifier. Without a usable home it falls back to a private
// folder of this user under the temporary folder ($TMPDIR or /tmp): created 0700 and used
// only when it is a real directory owned by the user and closed to others.
std::filesystem::path resolve_config_dir(const EnvLookup& env);
std::filesystem::path resolve_config_dir();  // from the process environment

}  // namespace vt
