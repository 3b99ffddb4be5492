#pragma once
// The locks that keep programs of one install from breaking each other's installations. Every program
// of the install (one per display) may install; each holds its own version's folder for as long as it
// runs, and the steps that read "current" and change the versions hold the install root.

#include <filesystem>
#include <optional>

namespace vt::update {

// A descriptor with an advisory lock (flock), let go when the last copy of the descriptor closes:
// however its program ends.
class HeldLock {
public:
    HeldLock(HeldLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HeldLock& operator=(HeldLock&&) = delete;
    HeldLock(const HeldLock&) = delete;
    ~HeldLock();
    // Lets go of the lock now.
    void let_go();

protected:
    explicit HeldLock(int fd) : fd_(fd) {}
    // The folder opened without following a link and locked as `operation` (flock) asks; none when
    // either fails.
    static std::optional<int> lock_folder(const std::filesystem::path& folder, int operation);
    int fd_ = -1;
};

// One installation at a time per install root, across programs and threads: held from reading "current"
// to the version put in place, and while versions are removed or "current" is switched.
class InstallLock : public HeldLock {
public:
    // Waits for the installation under way; none when the root cannot be locked.
    static std::optional<InstallLock> take(const std::filesystem::path& root);

private:
    using HeldLock::HeldLock;
};

// A program's hold on the version folder it runs from (shared with the other programs of that version):
// no installation or clean-up removes a folder that is held.
class VersionHold : public HeldLock {
public:
    static std::optional<VersionHold> take(const std::filesystem::path& version_folder);
    // Whether a program holds `version_folder`; a folder that cannot be opened counts as held.
    static bool is_held(const std::filesystem::path& version_folder);
    // Lets the hold pass to the program this process executes next, which then holds the folder from
    // its first instruction.
    void keep_across_exec();

private:
    using HeldLock::HeldLock;
};

// Marks the descriptors this program inherited close-on-exec (a hold its predecessor passed on, among
// others): they last while it runs and do not reach what it starts.
void keep_inherited_descriptors_to_this_program();

}  // namespace vt::update
