#pragma once
// A fresh folder only this user can enter, removed with everything in it when it goes.

#include <filesystem>
#include <optional>

namespace vt::update {

class TempFolder {
public:
    // Made inside `parent` under a name that starts with `prefix`; none when it cannot be made.
    static std::optional<TempFolder> make(const std::filesystem::path& parent, const std::string& prefix);
    TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    // Keeps the folder: its contents were moved elsewhere.
    void release() { path_.clear(); }

private:
    explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace vt::update
