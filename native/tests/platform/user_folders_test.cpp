/*
 * Checks how a private per-user folder is picked. runtime_dir is expected to take the
 * $XDG_RUNTIME_DIR value only when it names an existing, unlinked folder of this user with mode
 * 0700, and otherwise to answer a per-uid folder under the temp root it is given. private_temp_dir
 * is expected to make that per-uid folder, find it again, and give an empty path once it is open
 * to others or is a link. temp_root falls back to /tmp for empty or relative input. Every test
 * works inside a fresh mkdtemp folder that SetUp makes and TearDown removes, so no real runtime or
 * temp folder is touched.
 */
#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace vt::platform {
namespace {

namespace fs = std::filesystem;

class UserFolders : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt-folders-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place, which is why the string's own buffer is passed and
        // then read back; null means no folder was made, and the test stops there.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ::chmod(root.c_str(), 0755);
    }
    void TearDown() override { fs::remove_all(root); }

    // The mode is set with chmod after creation, so the umask cannot change the bits asked for; a
    // folder that already exists is kept and only given the new mode.
    fs::path make_dir(const std::string& name, mode_t mode) const {
        const fs::path dir = root / name;
        fs::create_directory(dir);
        ::chmod(dir.c_str(), mode);
        return dir;
    }

    fs::path root;
};

// The socket's folder: $XDG_RUNTIME_DIR only when only this user can enter it.
TEST_F(UserFolders, the_runtime_folder_is_used_only_when_private) {
    // Only root can chown the folder to another owner, so only then can the other user's case be
    // built; as an ordinary user that folder stays this user's and private, and is expected to be
    // used.
    const bool root_user = ::geteuid() == 0;
    struct Case {
        std::string what;
        std::function<std::string()> runtime;  // the value of $XDG_RUNTIME_DIR
        bool used;
    };
    // Each case makes its folder only when called, so the folders appear one by one as the loop
    // runs.
    const Case cases[] = {
        {"private", [&] { return make_dir("run", 0700).string(); }, true},
        {"unset", [] { return std::string(); }, false},
        {"relative", [] { return std::string("run"); }, false},
        {"missing", [&] { return (root / "nowhere").string(); }, false},
        {"open to others", [&] { return make_dir("open", 0755).string(); }, false},
        {"a link to a private folder",
         [&] {
             // The target is private, so only the link in the path can be why this case is
             // refused.
             fs::create_directory_symlink(make_dir("target", 0700), root / "link");
             return (root / "link").string();
         },
         false},
        {"another user's",
         [&] {
             const fs::path dir = make_dir("theirs", 0700);
             // The (void)! discards chown's result without a warning that it went unused.
             if (root_user) (void)!::chown(dir.c_str(), 65534, 65534);
             return dir.string();
         },
         !root_user},
    };
    // The expected answer for every refused case: vellumtide- plus the real uid under the test
    // root, which runtime_dir gets as its temp root.
    const fs::path stand_in = root / ("vellumtide-" + std::to_string(::getuid()));
    for (const auto& c : cases) {
        const std::string runtime = c.runtime();
        EXPECT_EQ(runtime_dir(runtime, root.string()), c.used ? fs::path(runtime) : stand_in) << c.what;
    }
    struct stat info {};
    // After the refused cases the fallback folder must exist as a folder itself (lstat does not
    // follow a link) with exactly 0700 in its permission bits.
    ASSERT_EQ(::lstat(stand_in.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A first call makes the per-uid folder and a second finds the same one; once that folder is
// replaced by a 0777 folder, or by a link to a private folder, the empty path says no private
// folder could be had.
TEST_F(UserFolders, the_stand_in_folder_is_used_only_when_private) {
    const fs::path usual = root / ("vellumtide-" + std::to_string(::getuid()));
    EXPECT_EQ(private_temp_dir(root), usual);  // made
    EXPECT_EQ(private_temp_dir(root), usual);  // found again
    fs::remove(usual);
    // filename() gives the bare folder name, which make_dir joins back onto root.
    make_dir(usual.filename(), 0777);
    EXPECT_EQ(private_temp_dir(root), fs::path());
    fs::remove(usual);
    fs::create_directory_symlink(make_dir("elsewhere", 0700), usual);
    EXPECT_EQ(private_temp_dir(root), fs::path());
    // temp_root keeps an absolute root as it is and answers /tmp for a relative or empty one.
    EXPECT_EQ(temp_root("relative"), fs::path("/tmp"));
    EXPECT_EQ(temp_root(""), fs::path("/tmp"));
    EXPECT_EQ(temp_root(root.string()), root);
}

}  // namespace
}  // namespace vt::platform
