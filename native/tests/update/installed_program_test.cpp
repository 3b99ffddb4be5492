#include "update/installed_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "executing_holder.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;

// PREFIX/lib/vellumtide with version 0.1.0 installed and in use.
struct InstalledProgramTest : ::testing::Test {
    InstalledProgramTest() {
        fs::create_directories(root / "0.1.0" / "bin");
        write_program(root / "0.1.0", "0.1.0");
        fs::create_directory_symlink("0.1.0", root / kCurrentLink);
    }
    ~InstalledProgramTest() override { fs::remove_all(prefix); }

    static void write_program(const fs::path& version_folder, const std::string& version) {
        fs::create_directories(version_folder / "bin");
        std::ofstream(program_in(version_folder)) << "#!/bin/sh\necho 'Vellumtide " << version << "'\n";
        fs::permissions(program_in(version_folder), fs::perms::owner_all | fs::perms::group_exec);
    }

    // A gzip-compressed tar of `tree`'s contents, as the release script makes it.
    fs::path archive_of(const fs::path& tree) {
        const fs::path archive = prefix / (tree.filename().string() + ".tar.gz");
        const std::string command = "tar -czf '" + archive.string() + "' -C '" + tree.string() + "' .";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return archive;
    }

    std::vector<std::string> names_in_root() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path prefix = fs::temp_directory_path() / ("vt-installed-" + std::to_string(::getpid()));
    fs::path root = prefix / "lib" / "vellumtide";
    InstalledProgram installed{root, "0.1.0", ""};
};

TEST_F(InstalledProgramTest, FindsTheInstallOnlyInItsLayout) {
    const auto found = installed_program_of(program_in(root / "0.1.0"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->root, root);
    EXPECT_EQ(found->running, "0.1.0");
    EXPECT_EQ(launch_path(*found), root / "current" / "bin" / "vellumtide");
    EXPECT_EQ(why_updates_cannot_install(found), std::nullopt);

    write_program(root / "0.0.9", "0.0.9");  // a version that is not the one in use
    EXPECT_FALSE(installed_program_of(program_in(root / "0.0.9")));
    // ... unless an update started it to replace the one in use.
    write_program(root / "0.2.0", "0.2.0");
    const auto started = installed_program_of(program_in(root / "0.2.0"), "0.1.0");
    ASSERT_TRUE(started);
    EXPECT_EQ(started->running, "0.2.0");
    EXPECT_EQ(started->replaces, "0.1.0");
    EXPECT_FALSE(installed_program_of(program_in(root / "0.2.0"), "0.0.9"));
    EXPECT_EQ(installed_program_of(program_in(root / "0.1.0"), "0.0.9")->replaces, "");
    EXPECT_FALSE(installed_program_of(prefix / "build" / "vellumtide"));
    EXPECT_FALSE(installed_program_of(root / "0.1.0" / "bin" / "other"));
    EXPECT_EQ(
        why_updates_cannot_install(std::nullopt),
        "This copy of Vellumtide was not installed with cmake --install, so updates cannot be installed "
        "into it");
}

// A program started from a folder that "current" does not name runs as a new version only when it is
// told the version it replaces, "current" names that one, and its own ranks above it: a stale
// VELLUMTIDE_REPLACES never lets an older program put itself back in place of a newer one.
TEST_F(InstalledProgramTest, OnlyAVersionAboveTheOneInUseTakesOverFromIt) {
    struct Case {
        const char* running;
        const char* current;
        const char* replaces;
        bool takes_over;
    };
    const Case cases[] = {
        {"0.2.0", "0.1.0", "0.1.0", true},
        {"0.1.0+1", "0.1.0", "0.1.0", true},
        {"0.1.0", "0.2.0", "0.2.0", false},
        {"0.1.0", "0.1.0+1", "0.1.0+1", false},
        {"0.2.0", "0.2.0-rc.1", "0.2.0-rc.1", true},
        {"0.2.0", "0.1.0", "0.0.9", false},
        {"0.2.0", "0.1.0", "", false},
        {"0.2.0", "next", "next", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.running) + " replacing " + c.replaces + ", current " + c.current);
        for (const char* version : {c.running, c.current})
            if (!fs::exists(root / version)) write_program(root / version, version);
        fs::remove(root / kCurrentLink);
        fs::create_directory_symlink(c.current, root / kCurrentLink);
        const std::optional<InstalledProgram> found =
            installed_program_of(program_in(root / c.running), c.replaces);
        EXPECT_EQ(found.has_value(), c.takes_over);
        InstalledProgram forced{root, c.running, c.replaces};
        (void)put_in_use(forced);
        EXPECT_EQ(fs::read_symlink(root / kCurrentLink) == c.running, c.takes_over);
    }
}

TEST_F(InstalledProgramTest, UnpacksBesideTheRunningVersionAndSwitchesTheLink) {
    const fs::path tree = prefix / "tree";
    write_program(tree, "0.2.0");
    account::Result<PlacedVersion> unpacked = unpack_release(installed, archive_of(tree), "0.2.0");
    ASSERT_FALSE(account::failed(unpacked)) << account::failure_text(unpacked);
    EXPECT_EQ(std::get<PlacedVersion>(unpacked).folder, root / "0.2.0");
    EXPECT_EQ(names_in_root(), (std::vector<std::string>{".install-lock", "0.1.0", "0.2.0", "current"}));
    EXPECT_EQ(fs::status(root / "0.2.0").permissions() & fs::perms::others_exec, fs::perms::others_exec);
    EXPECT_EQ(fs::read_symlink(root / kCurrentLink), "0.1.0");  // not yet in use
    EXPECT_TRUE(VersionHold::is_held(root / "0.2.0"));
    EXPECT_EQ(remove_versions_that_never_came_up(installed, [](const std::string&) {}),
              std::vector<std::string>{});

    InstalledProgram started{root, "0.2.0", "0.1.0"};
    EXPECT_EQ(put_in_use(started), std::nullopt);
    EXPECT_EQ(started.replaces, "");
    EXPECT_EQ(fs::read_symlink(root / kCurrentLink), "0.2.0");
    EXPECT_TRUE(fs::equivalent(launch_path(installed), program_in(root / "0.2.0")));
    EXPECT_EQ(names_in_root(), (std::vector<std::string>{".install-lock", "0.1.0", "0.2.0", "current"}));
}

TEST_F(InstalledProgramTest, AnArchiveThatCannotBeInstalledLeavesNothing) {
    const fs::path empty_tree = prefix / "empty";
    fs::create_directories(empty_tree / "share");
    const fs::path garbage = prefix / "garbage.tar.gz";
    std::ofstream(garbage) << "not an archive";
    const fs::path tree = prefix / "tree";
    write_program(tree, "0.2.0");
    const fs::path linked_tree = prefix / "linked";
    write_program(linked_tree / "lib", "0.2.0");
    fs::create_directories(linked_tree / "bin");
    fs::create_symlink("../lib/bin/vellumtide", program_in(linked_tree));
    fs::create_directories(root / "0.2.0" / "half");  // left by an installation that never came up

    struct Case {
        const char* name;
        fs::path archive;
        std::string version, text;
    };
    const Case cases[] = {
        {"no program inside", archive_of(empty_tree), "0.2.0",
         "the update's archive holds no program at bin/vellumtide"},
        {"a link for a program", archive_of(linked_tree), "0.2.0",
         "the update's archive holds no program at bin/vellumtide"},
        {"not an archive", garbage, "0.2.0",
         "the update's archive cannot be unpacked: Unrecognized archive format"},
        {"the running version", archive_of(tree), "0.1.0", "the update is the version that is running"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account::Result<PlacedVersion> unpacked = unpack_release(installed, c.archive, c.version);
        ASSERT_TRUE(account::failed(unpacked));
        EXPECT_EQ(account::failure_text(unpacked), c.text);
        EXPECT_EQ(names_in_root(), (std::vector<std::string>{".install-lock", "0.1.0", "current"}));
        EXPECT_EQ(fs::read_symlink(root / kCurrentLink), "0.1.0");
    }
    ASSERT_FALSE(account::failed(unpack_release(installed, archive_of(tree), "0.2.0")));
    EXPECT_FALSE(fs::exists(root / "0.2.0" / "half"));
}

// Another program of the install (one per display) installed the version first: its tree, in use, stays.
TEST_F(InstalledProgramTest, TheVersionInUseIsNeverReplaced) {
    write_program(root / "0.2.0", "0.2.0");
    fs::remove(root / kCurrentLink);
    fs::create_directory_symlink("0.2.0", root / kCurrentLink);
    const fs::path tree = prefix / "tree";
    write_program(tree, "0.2.0");
    std::ofstream(tree / "extra") << "from this download";
    account::Result<PlacedVersion> unpacked = unpack_release(installed, archive_of(tree), "0.2.0");
    ASSERT_FALSE(account::failed(unpacked)) << account::failure_text(unpacked);
    EXPECT_EQ(std::get<PlacedVersion>(unpacked).folder, root / "0.2.0");
    EXPECT_FALSE(fs::exists(root / "0.2.0" / "extra"));
    EXPECT_FALSE(remove_version_unless_in_use(installed, "0.2.0"));
    EXPECT_EQ(fs::read_symlink(root / kCurrentLink), "0.2.0");
    EXPECT_EQ(names_in_root(), (std::vector<std::string>{".install-lock", "0.1.0", "0.2.0", "current"}));
}

// The version in use, started again, removes the newer versions it handed over to that no program runs:
// they ended before they were put in use, and each is recorded while its folder is still there. Older
// versions, a newer one still starting, and newer ones never handed over to (placed by an installation
// killed before it started them, or in use before an older build was installed over them) stay.
TEST_F(InstalledProgramTest, AVersionThatNeverCameUpIsRemovedByTheVersionInUse) {
    for (const char* version : {"0.0.9", "0.2.0", "0.3.0", "0.4.0", "0.5.0"})
        write_program(root / version, version);
    fs::create_directories(root / "backup-0.4.0");
    for (const char* version : {"0.2.0", "0.3.0"})
        ASSERT_EQ(mark_handed_over(installed, version), std::nullopt);
    InstalledProgram came_up{root, "0.5.0", "0.1.0"};
    ASSERT_EQ(mark_handed_over(installed, "0.5.0"), std::nullopt);
    ASSERT_EQ(put_in_use(came_up), std::nullopt);  // then the older build again
    fs::remove(root / kCurrentLink);
    fs::create_directory_symlink("0.1.0", root / kCurrentLink);
    const std::optional<VersionHold> starting = VersionHold::take(root / "0.3.0");
    ASSERT_TRUE(starting);

    std::vector<std::string> recorded;
    const auto record = [&](const std::string& version) {
        EXPECT_TRUE(fs::exists(program_in(root / version)));
        recorded.push_back(version);
    };
    InstalledProgram coming_up{root, "0.3.0", "0.1.0"};
    EXPECT_EQ(remove_versions_that_never_came_up(coming_up, record), std::vector<std::string>{});
    EXPECT_EQ(remove_versions_that_never_came_up(installed, record), std::vector<std::string>{"0.2.0"});
    EXPECT_EQ(recorded, std::vector<std::string>{"0.2.0"});
    EXPECT_EQ(names_in_root(),
              (std::vector<std::string>{".handed-over-0.3.0", ".install-lock", "0.0.9", "0.1.0", "0.3.0",
                                        "0.4.0", "0.5.0", "backup-0.4.0", "current"}));
    EXPECT_TRUE(VersionHold::is_held(root / "0.3.0"));
}

// A version is one that could not start only when it failed by itself. One that came up but could not
// switch "current" (the install lock held by another installation of this user), and one whose start
// the end of the session cut short, keep their folder at the next start of the version they replace,
// unrecorded; the first is put in use once it tries again.
TEST_F(InstalledProgramTest, OnlyAVersionThatFailedByItselfCountsAsOneThatCouldNotStart) {
    struct Case {
        const char* name;
        std::function<void(InstalledProgram&)> start;
        bool could_not_start;
    };
    const Case cases[] = {
        {"came up while another installation held the lock",
         [this](InstalledProgram& started) {
             const account::Result<InstallLock> stuck = InstallLock::take(root);
             ASSERT_FALSE(account::failed(stuck));
             EXPECT_EQ(put_in_use(started, std::chrono::milliseconds(100)),
                       "the new version cannot be made the one in use: another installation of Vellumtide is "
                       "under way");
             EXPECT_EQ(started.replaces, "0.1.0");
         },
         false},
        {"cut short by the end of the session",
         [](InstalledProgram& started) { clear_hand_over_mark(started); }, false},
        {"failed by itself", [](InstalledProgram&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_program(root / "0.2.0", "0.2.0");
        ASSERT_EQ(mark_handed_over(installed, "0.2.0"), std::nullopt);
        InstalledProgram started{root, "0.2.0", "0.1.0"};
        std::optional<VersionHold> hold = VersionHold::take(root / "0.2.0");
        c.start(started);
        hold.reset();  // the new program ended

        std::vector<std::string> recorded;
        const auto record = [&](const std::string& version) { recorded.push_back(version); };
        const std::vector<std::string> removed = remove_versions_that_never_came_up(installed, record);
        EXPECT_EQ(removed,
                  c.could_not_start ? std::vector<std::string>{"0.2.0"} : std::vector<std::string>{});
        EXPECT_EQ(recorded, removed);
        EXPECT_EQ(fs::exists(program_in(root / "0.2.0")), !c.could_not_start);
        if (!c.could_not_start && !started.replaces.empty()) {
            EXPECT_EQ(put_in_use(started), std::nullopt);  // tried again
            EXPECT_EQ(fs::read_symlink(root / kCurrentLink), "0.2.0");
            fs::remove(root / kCurrentLink);
            fs::create_directory_symlink("0.1.0", root / kCurrentLink);
        }
        fs::remove_all(root / "0.2.0");
    }
}

// Two programs of one install update at once, round after round: each gets a complete version to run,
// which no one removes while it is held, and "current" always names a folder with a program.
// Another program of the install hands over to 0.2.0, again and again, with the exec made from a thread
// other than its first one (the hardest case for a look at its descriptors). At no instant does an
// installation of 0.2.0 here unpack it afresh (removing the tree the other runs), nor a start of the
// version in use take it for one that never came up, remove or record it.
TEST_F(InstalledProgramTest, AVersionBeingHandedOverToIsNeverRemovedNorUnpackedAfresh) {
    write_program(root / "0.2.0", "0.2.0");
    ASSERT_EQ(mark_handed_over(installed, "0.2.0"), std::nullopt);
    const fs::path tree = prefix / "tree-0.2.0";
    write_program(tree, "0.2.0");
    const fs::path archive = archive_of(tree);
    struct stat placed_first {};
    ASSERT_EQ(::stat((root / "0.2.0").c_str(), &placed_first), 0);

    const testing::ExecutingHolder handing_over(root / "0.2.0", 200);
    ASSERT_TRUE(handing_over.held());
    std::vector<std::string> recorded;
    int rounds = 0;
    for (; handing_over.executing(); ++rounds) {
        const auto record = [&](const std::string& version) { recorded.push_back(version); };
        EXPECT_EQ(remove_versions_that_never_came_up(installed, record), std::vector<std::string>{});
        account::Result<PlacedVersion> taken = unpack_release(installed, archive, "0.2.0");
        ASSERT_FALSE(account::failed(taken)) << account::failure_text(taken);
        struct stat placed {};
        ASSERT_EQ(::stat((root / "0.2.0").c_str(), &placed), 0);
        ASSERT_EQ(placed.st_ino, placed_first.st_ino) << "unpacked afresh in round " << rounds;
    }
    EXPECT_GT(rounds, 10);
    EXPECT_EQ(recorded, std::vector<std::string>{});
}

TEST_F(InstalledProgramTest, TwoInstallationsAtOnceBothRunTheNewVersion) {
    std::atomic<bool> done = false;
    std::atomic<int> broken = 0;
    std::thread watcher([&] {
        while (!done)
            if (!fs::exists(program_in(root / kCurrentLink))) ++broken;
    });
    std::string in_use = "0.1.0";
    for (int round = 1; round <= 8; ++round) {
        const std::string version = "0.2." + std::to_string(round);
        const fs::path tree = prefix / ("tree-" + version);
        write_program(tree, version);
        const fs::path archive = archive_of(tree);
        std::barrier start(2);
        std::vector<std::optional<PlacedVersion>> placed(2);
        std::vector<std::thread> programs;
        for (int program = 0; program < 2; ++program)
            programs.emplace_back([&, program] {
                start.arrive_and_wait();
                account::Result<PlacedVersion> unpacked =
                    unpack_release({root, in_use, ""}, archive, version);
                if (account::failed(unpacked)) return ADD_FAILURE() << account::failure_text(unpacked);
                placed[program].emplace(std::move(std::get<PlacedVersion>(unpacked)));
                InstalledProgram started{root, version, in_use};
                EXPECT_EQ(put_in_use(started), std::nullopt);
            });
        for (std::thread& program : programs) program.join();
        ASSERT_TRUE(placed[0] && placed[1]);
        EXPECT_TRUE(fs::equivalent(placed[0]->folder, placed[1]->folder));
        EXPECT_TRUE(fs::exists(program_in(placed[0]->folder)));
        EXPECT_EQ(fs::read_symlink(root / kCurrentLink), version);
        in_use = version;
    }
    done = true;
    watcher.join();
    EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace vt::update
