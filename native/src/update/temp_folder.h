#pragma once
// A fresh folder only this user can enter, removed with everything in it when it goes. While it lives
// it holds a shared lock on its folder, which the system lets go when the process ends however it ends,
// so a folder without the lock is one that a killed or crashed program left behind. Shared, the lock
// can stay on as a version's hold once the folder becomes that version (VersionHold).

#include <filesystem>
#include <optional>
#include <string>

namespace vt::update {

class TempFolder {
public:
    // Made inside `parent` under a name that starts with `prefix`; none when it cannot be made.
    static std::optional<TempFolder> make(const std::filesystem::path& parent, const std::string& prefix);
    // Removes the folders of this user inside `parent` whose names start with `prefix` and that no
    // living TempFolder holds (a lock only other users' processes hold does not count). A link of that
    // name is left alone, and nothing is followed.
    static void remove_abandoned(const std::filesystem::path& parent, const std::string& prefix);

    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    // Keeps the folder, moved elsewhere, and gives up its descriptor, still holding the lock.
    int release();

private:
    TempFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::filesystem::path path_;
    int lock_ = -1;  // the folder opened, with the lock on it
};

}  // namespace vt::update
