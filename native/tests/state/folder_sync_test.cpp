// What reaches the disk and in which order: this test program is linked with the state library's
// unlink and fsync calls routed through the recorders below (-Wl,--wrap), which pass them on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "state/files.h"

namespace {

// "unlink <path>" and "fsync <path of the descriptor>", in order.
std::vector<std::string> journal;

}  // namespace

extern "C" {
int __real_unlink(const char* path);
int __real_fsync(int fd);

int __wrap_unlink(const char* path) {
    journal.push_back(std::string("unlink ") + path);
    return __real_unlink(path);
}

int __wrap_fsync(int fd) {
    std::error_code error;
    journal.push_back("fsync " +
                      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string());
    return __real_fsync(fd);
}
}

namespace vt {
namespace {

namespace fs = std::filesystem;

// A power cut after sign-out must not bring the token back: the folder reaches the disk after the
// last copy of the account is unlinked.
TEST(FolderSync, SignOutFlushesTheFolderAfterRemovingTheAccountFile) {
    std::string pattern = (fs::temp_directory_path() / "vt-sync-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = fs::canonical(pattern);
    save_account(dir, Account{"secret-token", "a@b.c", std::nullopt});
    std::ofstream(dir / "account.json.tmp") << "{}";

    journal.clear();
    save_account(dir, Account{});
    ASSERT_FALSE(fs::exists(dir / "account.json"));
    const std::string unlinked = "unlink " + (dir / "account.json").string();
    EXPECT_NE(std::find(journal.begin(), journal.end(), unlinked), journal.end());
    EXPECT_EQ(journal.back(), "fsync " + dir.string()) << ::testing::PrintToString(journal);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace vt
