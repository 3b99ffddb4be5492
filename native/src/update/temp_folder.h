#pragma once
// A fresh folder only this user can enter, removed with everything in it when it goes. While it lives
// it holds a lock on its folder, which the system lets go when the process ends however it ends, so a
// folder without the lock is one that a killed or crashed program left behind.

#include <filesystem>
#include <optional>
#include <string>

namespace vt::update {

class TempFolder {
public:
    // Made inside `parent` under a name that starts with `prefix`; none when it cannot be made.
    static std::optional<TempFolder> make(const std::filesystem::path& parent, const std::string& prefix);
    // Removes the folders of this user inside `parent` whose names start with `prefix` and that no
    // living TempFolder holds. A link of that name is left alone, and nothing is followed.
    static void remove_abandoned(const std::filesystem::path& parent, const std::string& prefix);

    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    // Keeps the folder: its contents were moved elsewhere.
    void release() { path_.clear(); }

private:
    TempFolder(std::filesystem::path path, int lock) : path_(std::move(path)), lock_(lock) {}
    std::filesystem::path path_;
    int lock_ = -1;  // the folder opened, with the lock on it
};

}  // namespace vt::update
