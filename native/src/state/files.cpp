#include "state/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#include "state/json_document.h"
#include "state/json_read.h"
#include "state/json_write.h"
#include "state/posix_file.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

constexpr const char* SETTINGS_FILE = "settings.json";
constexpr const char* SETTINGS_BAD = "settings.json.bad";
constexpr const char* ACCOUNT_FILE = "account.json";
constexpr const char* UPDATE_FILE = "update.json";
constexpr const char* NEVER_CAME_UP = "never_came_up";

// What this program knows of the "settings.json" of one folder.
struct SettingsFileState {
    bool unreadable = false;  // unreadable at start and not set aside as "settings.json.bad" yet
    std::string on_disk;      // the text of the last save that reached the disk
    int failing = 0;          // the error of the last save while saves fail; 0 once one reaches the disk
    bool told = false;        // the failures since then were taken to be told
};

// Saves from the threads of this program take turns, so the last one called is the one that
// stays. Programs of other displays sharing the folder need no lock with us: each save writes a
// temporary file of its own, and the rename that replaces "settings.json" is whole either way.
std::mutex settings_file_mutex;
std::map<fs::path, SettingsFileState> settings_files;  // guarded by settings_file_mutex

// Sets an unreadable "settings.json" aside as "settings.json.bad" before the first save
// replaces it. False when it is still in the way, so the save must not overwrite it.
bool set_aside_unreadable(const fs::path& dir, SettingsFileState& file) {
    if (!file.unreadable) return true;
    if (::rename((dir / SETTINGS_FILE).c_str(), (dir / SETTINGS_BAD).c_str()) != 0 && errno != ENOENT)
        return false;
    file.unreadable = false;
    return true;
}

// "<file>.tmp": the stem of the names of a save's own files ("<stem>-<pid>-<n>"), and the one fixed
// name older versions used.
fs::path temporary_stem(const fs::path& file) {
    return file.string() + ".tmp";
}

// Replaces `file` with `text` through a file of its own beside it ("<file>.tmp-<pid>-<n>", flushed
// to disk, then renamed over), unless the text passes `bound` or `before_rename` says no (false,
// errno set). 0, or kPastFileBound or the errno of the step that failed: `file` then keeps its last
// whole text and nothing of the save is left.
int replace_whole_file(const fs::path& file, std::string_view text, std::size_t bound, mode_t mode,
                       const std::function<bool()>& before_rename = {}) {
    if (text.size() > bound) return kPastFileBound;
    const fs::path tmp = posix_file::write_new_synced_file(temporary_stem(file), text, mode);
    if (tmp.empty()) return errno;
    if ((before_rename && !before_rename()) || !posix_file::replace_file(tmp, file)) {
        const int error = errno;
        ::unlink(tmp.c_str());
        return error;
    }
    return 0;
}

// The file steps of a save of `text`, under settings_file_mutex; 0 or the error of the step that
// failed. Notes the outcome: what reached the disk, or the failure to be told.
int write_settings_text(const fs::path& dir, const std::string& text, SettingsFileState& file) {
    // A failure to make the folder shows in the next step.
    posix_file::make_private_dirs(dir);
    const int error = replace_whole_file(dir / SETTINGS_FILE, text, kSettingsFileBound, 0644,
                                         [&] { return set_aside_unreadable(dir, file); });
    if (error == 0) {
        file.on_disk = text;
        file.told = false;
    }
    file.failing = error;
    return error;
}

// Signing out: "account.json" goes, and with it every copy of the token a save left. 0, or the
// errno of the removal that failed: the file still holds the token then.
int remove_account_file(const fs::path& dir) {
    const fs::path file = dir / ACCOUNT_FILE;
    if (::unlink(file.c_str()) != 0) {
        const int error = errno;
        struct stat info {};
        // A read-only folder refuses to unlink even a file it does not hold: signed out all the same.
        if (error != ENOENT && !(::lstat(file.c_str(), &info) != 0 && errno == ENOENT)) return error;
    }
    // Copies a crash left (also under the older fixed name) would keep the token after sign-out.
    ::unlink(temporary_stem(file).c_str());
    posix_file::remove_abandoned_files(temporary_stem(file));
    // Until the folder reaches the disk, a power cut brings the file with the token back.
    posix_file::sync_folder(dir);
    return 0;
}

}  // namespace

std::string save_error_cause(int error) {
    return error == kPastFileBound ? "more than the file may hold" : posix_file::write_error_cause(error);
}

Settings read_settings_file(const fs::path& dir) {
    if (dir.empty()) return default_settings();
    std::string text;
    const auto status = posix_file::read_whole_file(dir / SETTINGS_FILE, kSettingsFileBound, text);
    if (status == posix_file::ReadStatus::missing) return default_settings();
    if (status == posix_file::ReadStatus::ok) {
        auto read = read_settings_json(text);
        if (read) return std::move(read.value());
    }
    std::lock_guard hold(settings_file_mutex);
    settings_files[dir].unreadable = true;
    return default_settings();
}

int write_settings_file(const fs::path& dir, const Settings& settings) {
    if (dir.empty()) return 0;
    const std::string text = write_settings_pretty(settings);
    std::lock_guard hold(settings_file_mutex);
    return write_settings_text(dir, text, settings_files[dir]);
}

int write_settings_file_if_changed(const fs::path& dir, const Settings& settings) {
    if (dir.empty()) return 0;
    const std::string text = write_settings_pretty(settings);
    std::lock_guard hold(settings_file_mutex);
    SettingsFileState& file = settings_files[dir];
    if (file.on_disk != text) return write_settings_text(dir, text, file);
    // What failed to reach the disk is no longer wanted: the run of failures is over.
    file.failing = 0;
    file.told = false;
    return 0;
}

int save_settings(App& app) {
    const Settings copy = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });
    return write_settings_file(app.dir, copy);
}

bool change_settings_within_bound(App& app, const std::function<void(Settings&)>& change) {
    return with_lock(app.settings, [&change](Settings& stored) {
        Settings next = clone_settings(stored);
        change(next);
        const std::size_t size = write_settings_pretty(next).size();
        if (size > kSettingsFileBound && size > write_settings_pretty(stored).size()) return false;
        stored = std::move(next);
        return true;
    });
}

std::optional<int> untold_save_failure(const fs::path& dir) {
    std::lock_guard hold(settings_file_mutex);
    SettingsFileState& file = settings_files[dir];
    if (file.failing == 0 || file.told) return std::nullopt;
    file.told = true;
    return file.failing;
}

Account read_account_file(const fs::path& dir) {
    if (dir.empty()) return {};
    std::string text;
    if (posix_file::read_whole_file(dir / ACCOUNT_FILE, kAccountFileBound, text) !=
        posix_file::ReadStatus::ok)
        return {};
    auto read = read_account_json(text);
    return read ? std::move(read.value()) : Account{};
}

void remove_abandoned_saves(const fs::path& dir) {
    if (dir.empty()) return;
    for (const char* name : {SETTINGS_FILE, ACCOUNT_FILE, UPDATE_FILE})
        posix_file::remove_abandoned_files(temporary_stem(dir / name));
}

std::optional<std::string> read_version_that_never_came_up(const fs::path& dir) {
    std::string text;
    if (dir.empty() ||
        posix_file::read_whole_file(dir / UPDATE_FILE, kUpdateFileBound, text) != posix_file::ReadStatus::ok)
        return std::nullopt;
    const std::optional<nlohmann::json> document = read_json_document(text);
    if (!document || !document->is_object()) return std::nullopt;
    const auto version = document->find(NEVER_CAME_UP);
    if (version == document->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

void save_version_that_never_came_up(const fs::path& dir, const std::string& version) {
    if (dir.empty()) return;
    // Errors are dropped: the version is announced again at a later start, as if never recorded.
    posix_file::make_private_dirs(dir);
    const std::string text = nlohmann::json{{NEVER_CAME_UP, version}}.dump(2) + "\n";
    (void)replace_whole_file(dir / UPDATE_FILE, text, kUpdateFileBound, 0644);
}

int save_account(const fs::path& dir, const Account& account) {
    if (dir.empty()) return 0;
    // A failure to make the folder shows in the next step.
    posix_file::make_private_dirs(dir);
    if (account.token.empty()) return remove_account_file(dir);
    // A name of its own per save, as for the settings: two programs sharing the folder never
    // write into one file. It holds the token too, so it never outlives a failed save.
    return replace_whole_file(dir / ACCOUNT_FILE, write_account_json(account), kAccountFileBound, 0600);
}

}  // namespace vt
