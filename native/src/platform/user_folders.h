#pragma once
// Folders that belong to this user alone: the configuration folder's stand-in without a home and the
// runtime folder that holds the single-instance socket.

#include <filesystem>
#include <string>

namespace vt::platform {

// A real directory (not a link) owned by this user and closed to group and others.
bool is_private_dir(const std::filesystem::path& dir);

// The user's own folder "<tmp>/vellumtide-<uid>", made 0700 when missing. Its name is predictable, so it
// is used only when it is verifiably private: empty when another user made it first, it is a link or
// others can enter it.
std::filesystem::path private_temp_dir(const std::filesystem::path& tmp);

// The temporary folder: `tmpdir` (the value of $TMPDIR) when absolute, else "/tmp".
std::filesystem::path temp_root(const std::string& tmpdir);

// `xdg_runtime_dir` (the value of $XDG_RUNTIME_DIR) when it is absolute and private, else the private
// folder of the temporary folder; empty when there is neither.
std::filesystem::path runtime_dir(const std::string& xdg_runtime_dir, const std::string& tmpdir);

}  // namespace vt::platform
