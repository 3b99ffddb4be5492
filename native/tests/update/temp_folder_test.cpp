/*
 * Tests the temporary folders used for updates and the cleanup of folders left behind by programs
 * that died. The fixture gives each test process its own parent folder under the system temp
 * directory and removes it afterwards. One test sets up four things side by side: an abandoned
 * folder, a prefixed symlink, a plain version folder and a live TempFolder. It then checks that
 * remove_abandoned deletes only the abandoned folder, and that resetting the live TempFolder
 * deletes its own folder. The other test forks a child that makes a folder and kills itself, so
 * the folder outlives its process and must count as abandoned.
 */
#include "update/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace vt::update {
namespace {

namespace fs = std::filesystem;

struct TempFolderTest : ::testing::Test {
    TempFolderTest() { fs::create_directories(parent); }
    ~TempFolderTest() override { fs::remove_all(parent); }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(parent)) found.push_back(entry.path().filename());
        std::sort(found.begin(), found.end());
        return found;
    }

    // Keyed by this process's PID, so test runs in parallel neither share nor delete each other's
    // parent folder.
    fs::path parent = fs::temp_directory_path() / ("vt-temp-folder-" + std::to_string(::getpid()));
};

// A folder whose program is gone holds no lock: it goes. One in use, a link of the same name, the
// folder that link names and other names stay.
TEST_F(TempFolderTest, OnlyAbandonedFoldersAreRemoved) {
    // The leftover of a killed program: it has the prefix and content, but no TempFolder holds it.
    fs::create_directories(parent / ".incoming-killed" / "bin");
    std::ofstream(parent / ".incoming-killed" / "bin" / "vellumtide") << "half";
    fs::create_directories(parent / "0.1.0");
    // This matches the prefix but is a symlink; both it and its target 0.1.0 must survive the
    // cleanup.
    fs::create_directory_symlink("0.1.0", parent / ".incoming-link");
    fs::create_directory_symlink("0.1.0", parent / "current");
    std::optional<TempFolder> in_use = TempFolder::make(parent, ".incoming-");
    ASSERT_TRUE(in_use);
    std::ofstream(in_use->path() / "file") << "being written";

    TempFolder::remove_abandoned(parent, ".incoming-");
    std::vector<std::string> expected{".incoming-link", "0.1.0", "current", in_use->path().filename()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);
    EXPECT_TRUE(fs::exists(in_use->path() / "file"));

    // Saved before the reset, because the path can no longer be read from the optional once it is
    // empty.
    const fs::path held = in_use->path();
    in_use.reset();
    EXPECT_FALSE(fs::exists(held));
}

TEST_F(TempFolderTest, TheFolderOfAKilledProgramIsAbandoned) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Child branch: SIGKILL means the TempFolder destructor never runs, so its folder stays
    // behind.
    if (child == 0) {
        std::optional<TempFolder> folder = TempFolder::make(parent, ".incoming-");
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Only the dead child's folder exists before the cleanup runs.
    ASSERT_EQ(names().size(), 1u);
    TempFolder::remove_abandoned(parent, ".incoming-");
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace vt::update
