#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "state/app.h"
#include "state/records.h"
#include "state/settings.h"

// The settings, account and update files in the configuration folder.
namespace vt {

// The most each file may hold. The reader at start takes no larger file, so no save writes one: a
// text past its file's bound fails with kPastFileBound, and the file keeps its last whole text.
inline constexpr std::size_t kSettingsFileBound = 4 * 1024 * 1024;
inline constexpr std::size_t kAccountFileBound = 64 * 1024;
inline constexpr std::size_t kUpdateFileBound = 64 * 1024;
// The error of a save whose text would pass its file's bound (errno values are all positive).
inline constexpr int kPastFileBound = -1;

// A failed save's cause in the user's words: "more than the file may hold" past the bound, else
// posix_file::write_error_cause.
std::string save_error_cause(int error);

// "settings.json" at start: the defaults when it is missing or unreadable in any way (also when
// it is no regular file or larger than its bound). An unreadable file is kept as
// "settings.json.bad" when the first save replaces it.
Settings read_settings_file(const std::filesystem::path& dir);

// Writes "settings.json" through a temporary file of its own, "settings.json.tmp-<pid>-<n>"
// (flushed to disk, then renamed over), so overlapping saves, also of other programs sharing
// the folder, each leave a whole file and never wait on each other. Creates the folder first.
// 0 when the text reached the disk, else kPastFileBound or the errno of the step that failed:
// "settings.json" then keeps its last whole text, and the failure waits to be told
// (untold_save_failure).
int write_settings_file(const std::filesystem::path& dir, const Settings& settings);

// The same, unless the text is what the last save of this program that reached the disk wrote
// (0 then): the autosave, which so tries again each turn until a failed save's text is written.
int write_settings_file_if_changed(const std::filesystem::path& dir, const Settings& settings);

// Copies App.settings under its lock and writes the copy without holding it; as write_settings_file.
int save_settings(App& app);

// Runs `change` on App.settings under its lock, unless their file would then pass its bound and be
// larger than it is now: false then, and the settings stay as they were. A change that makes the
// file smaller always goes, so settings past the bound (by a change the program made itself) can
// be brought back under it step by step.
bool change_settings_within_bound(App& app, const std::function<void(Settings&)>& change);

// The error of the failed saves in `dir` the user has not been told of, once per run of failures:
// a save that reaches the disk (or finds it holding the text) ends the run, told or not.
std::optional<int> untold_save_failure(const std::filesystem::path& dir);

// "account.json" at start: signed out (empty account) when missing or unreadable (also when it
// is no regular file or larger than its bound).
Account read_account_file(const std::filesystem::path& dir);

// Writes "account.json" (folder 0700, file 0600, through a temporary file of its own,
// "account.json.tmp-<pid>-<n>", and a rename) while the token is not empty. Otherwise deletes it
// with every temporary copy of a save that did not finish and flushes the folder to disk, so the
// token stays gone after a power cut. 0, or the errno of the write or the removal that failed:
// "account.json" then holds what it held. Callers hold App.account.
int save_account(const std::filesystem::path& dir, const Account& account);

// "update.json": the version an update installed that never came up and was removed, so it is not
// announced again; none when the file is missing or unreadable (also when it is no regular file or
// larger than its bound).
std::optional<std::string> read_version_that_never_came_up(const std::filesystem::path& dir);

// Writes "update.json" as "settings.json" is written (a temporary file of its own,
// "update.json.tmp-<pid>-<n>", flushed to disk and renamed over). Errors are dropped.
void save_version_that_never_came_up(const std::filesystem::path& dir, const std::string& version);

// Removes the temporary files of settings, account and update saves that a program ended in the middle of
// (killed, crashed, a power cut); those of another program still running stay. Call at start,
// before this program saves.
void remove_abandoned_saves(const std::filesystem::path& dir);

}  // namespace vt
