#include "state/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "save_loop_values.h"
#include "state/config_dir.h"
#include "state/json_read.h"
#include "state/json_write.h"
#include "state/posix_file.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

class StateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vt-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        dir = root / "config" / "com.vellumtide.desktop";
    }
    void TearDown() override { fs::remove_all(root); }

    static std::string slurp(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void put(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::string> names_in(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned mode_of(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    // A child process that saves the two test values into `dir` until it is killed.
    pid_t start_save_loop() const {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(VT_SAVE_LOOP, VT_SAVE_LOOP, dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    }

    // The pid of a process that has ended.
    static pid_t ended_pid() {
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    fs::path root, dir;
};

TEST_F(StateFiles, first_save_creates_the_folder_and_leaves_no_temporary_file) {
    Settings s;
    s.general.lang = "ko";
    write_settings_file(dir, s);
    EXPECT_EQ(slurp(dir / "settings.json"), write_settings_pretty(s));
    EXPECT_FALSE(fs::exists(dir / "settings.json.tmp"));
    EXPECT_EQ(mode_of(dir), 0700u);
    const std::string first = slurp(dir / "settings.json");
    write_settings_file(dir, s);
    EXPECT_EQ(slurp(dir / "settings.json"), first);
    EXPECT_EQ(read_settings_file(dir), s);
}

TEST_F(StateFiles, reading_at_start_falls_back_to_the_defaults) {
    EXPECT_EQ(read_settings_file(dir), default_settings());  // no folder
    put(dir / "settings.json", R"({"general":{"lang":"en"},"unknown":{"a":[1]}})");
    put(dir / "settings.json.tmp", "garbage");  // a stray temporary file is never read
    Settings expected;
    expected.general.lang = "en";
    EXPECT_EQ(read_settings_file(dir), expected);
    for (const char* unreadable : {"", "{\"general\":{\"lang\":5}}", "{\"general\":{},\"general\":{}}",
                                   "{} x", "\xEF\xBB\xBF{}", "{\"look\":{\"face\":\"\xFF\"}}"}) {
        put(dir / "settings.json", unreadable);
        EXPECT_EQ(read_settings_file(dir), default_settings()) << unreadable;
    }
}

// An unreadable file would be lost at the first save; it is kept beside the new one instead.
TEST_F(StateFiles, an_unreadable_file_is_kept_as_bad_when_first_replaced) {
    put(dir / "settings.json.bad", "an older bad file");
    const std::string broken = "{\"general\":{\"lang\":\"ko\"},\"timers\":{\"pomo_work\":25.0}}";
    put(dir / "settings.json", broken);
    ASSERT_EQ(read_settings_file(dir), default_settings());
    EXPECT_EQ(slurp(dir / "settings.json"), broken);  // nothing is written at start

    Settings s;
    s.look.face = "lcd";
    write_settings_file(dir, s);
    EXPECT_EQ(slurp(dir / "settings.json.bad"), broken);
    EXPECT_EQ(read_settings_file(dir), s);

    s.look.face = "sky";
    write_settings_file(dir, s);  // later saves leave the kept file alone
    EXPECT_EQ(slurp(dir / "settings.json.bad"), broken);
    EXPECT_EQ(read_settings_file(dir), s);
}

TEST_F(StateFiles, a_readable_or_missing_file_is_never_set_aside) {
    write_settings_file(dir, Settings{});
    read_settings_file(dir);
    write_settings_file(dir, Settings{});
    EXPECT_FALSE(fs::exists(dir / "settings.json.bad"));
}

// Writes past this size fail with EFBIG while it lives, as writes to a full disk fail with ENOSPC; SIGXFSZ
// is ignored meanwhile, as the program catches it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : disposition_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        const rlimit limited{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, disposition_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit before_{};
    void (*disposition_)(int);
};

TEST_F(StateFiles, a_failed_save_keeps_the_file_is_told_once_and_is_tried_again_until_written) {
    Settings s;
    ASSERT_EQ(write_settings_file(dir, s), 0);
    const std::string kept = slurp(dir / "settings.json");
    s.look.face = "nixie";
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(write_settings_file(dir, s), EFBIG);
        EXPECT_EQ(untold_save_failure(dir), EFBIG);
        EXPECT_EQ(untold_save_failure(dir), std::nullopt);         // told once
        EXPECT_EQ(write_settings_file_if_changed(dir, s), EFBIG);  // not on the disk: tried again
        EXPECT_EQ(untold_save_failure(dir), std::nullopt);         // the same run of failures
    }
    EXPECT_EQ(slurp(dir / "settings.json"), kept);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(write_settings_file_if_changed(dir, s), 0);
    EXPECT_EQ(read_settings_file(dir), s);
    fs::remove(dir / "settings.json");
    EXPECT_EQ(write_settings_file_if_changed(dir, s), 0);
    EXPECT_FALSE(fs::exists(dir / "settings.json"));  // what the last save wrote: not written again

    // The next failure starts a new run, told again.
    {
        FileSizeLimit limit(100);
        s.look.face = "lcd";
        EXPECT_EQ(save_settings(*make_app(dir, clone_settings(s), {})), EFBIG);
        EXPECT_EQ(untold_save_failure(dir), EFBIG);
    }
}

TEST_F(StateFiles, a_failed_save_whose_text_the_disk_holds_after_all_ends_its_run_untold) {
    Settings s;
    ASSERT_EQ(write_settings_file(dir, s), 0);
    Settings changed = clone_settings(s);
    changed.look.face = "nixie";
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(write_settings_file(dir, changed), EFBIG);
    }
    EXPECT_EQ(write_settings_file_if_changed(dir, s), 0);  // changed back before the autosave
    EXPECT_EQ(untold_save_failure(dir), std::nullopt);
    {
        FileSizeLimit limit(100);
        EXPECT_EQ(write_settings_file(dir, changed), EFBIG);
    }
    EXPECT_EQ(untold_save_failure(dir), EFBIG);
}

// Settings whose file text is `size` bytes: one alarm with a label of the length that makes it so.
Settings settings_of_file_size(std::size_t size) {
    Settings s;
    s.alarms.push_back(Alarm{});
    s.alarms[0].label.assign(size - write_settings_pretty(s).size(), 'x');
    return s;
}

// One bound for both sides: each file takes a text of exactly the size its reader at start takes,
// and refuses one byte more, keeping its last whole text; one byte more on the disk, the reader
// refuses it.
TEST_F(StateFiles, each_file_is_written_up_to_the_bound_its_reader_takes_and_no_further) {
    struct Case {
        const char* name;
        std::size_t bound;
        std::function<std::optional<int>(std::size_t)> save;  // a text of that many bytes; its error if told
        std::function<bool()> read_at_start;                  // the reader takes the file
    };
    const std::string account_text = write_account_json(Account{"", "e", std::nullopt});
    save_version_that_never_came_up(dir, "");
    const std::size_t update_base = fs::file_size(dir / "update.json");
    fs::remove_all(dir);
    const Case cases[] = {
        {"settings.json", kSettingsFileBound,
         [&](std::size_t size) { return write_settings_file(dir, settings_of_file_size(size)); },
         [&] { return read_settings_file(dir) != default_settings(); }},
        {"account.json", kAccountFileBound,
         [&](std::size_t size) {
             return save_account(dir,
                                 Account{std::string(size - account_text.size(), 't'), "e", std::nullopt});
         },
         [&] { return !read_account_file(dir).token.empty(); }},
        {"update.json", kUpdateFileBound,
         [&](std::size_t size) -> std::optional<int> {
             save_version_that_never_came_up(dir, std::string(size - update_base, '1'));
             return std::nullopt;  // errors are dropped
         },
         [&] { return read_version_that_never_came_up(dir).has_value(); }},
    };
    for (const Case& c : cases) {
        const fs::path file = dir / c.name;
        EXPECT_EQ(c.save(c.bound).value_or(0), 0) << c.name;
        EXPECT_EQ(fs::file_size(file), c.bound) << c.name;
        EXPECT_TRUE(c.read_at_start()) << c.name;

        EXPECT_EQ(c.save(c.bound + 1).value_or(kPastFileBound), kPastFileBound) << c.name;
        EXPECT_EQ(fs::file_size(file), c.bound) << c.name;
        EXPECT_EQ(names_in(dir), std::vector<std::string>{c.name});

        std::ofstream(file, std::ios::app) << ' ';  // trailing white space: the same value
        EXPECT_FALSE(c.read_at_start()) << c.name;
        fs::remove_all(dir);
    }
}

// A change the user asks for is refused when it would take the settings' file past its bound; one
// that shrinks settings already past it goes, so they can be brought back under it.
TEST_F(StateFiles, a_change_that_would_pass_the_bound_leaves_the_settings_as_they_were) {
    AppHandle app = make_app(dir, settings_of_file_size(kSettingsFileBound), {});
    auto alarm = [&app] { return with_lock(app->settings, [](const Settings& s) { return s.alarms[0]; }); };
    EXPECT_FALSE(change_settings_within_bound(*app, [](Settings& s) { s.alarms[0].on = false; }));  // a byte
    EXPECT_TRUE(alarm().on);

    // The program itself may take them past the bound (switching a fired alarm off, say): two bytes here.
    with_lock(app->settings, [](Settings& s) {
        s.alarms[0].on = false;
        s.alarms[0].label += 'x';
    });
    const std::size_t past = alarm().label.size();
    EXPECT_FALSE(change_settings_within_bound(*app, [](Settings& s) { s.alarms[0].label += 'x'; }));
    EXPECT_TRUE(change_settings_within_bound(*app, [](Settings& s) { s.alarms[0].label.pop_back(); }));
    EXPECT_EQ(alarm().label.size(), past - 1);  // still a byte past the bound, but smaller
}

// Saves from many threads share the temporary name: every state of the file must be whole.
TEST_F(StateFiles, overlapping_saves_never_leave_a_mixed_file) {
    const Settings values[] = {small_saved_value(), large_saved_value()};
    write_settings_file(dir, values[0]);
    std::atomic<bool> writing{true};
    std::atomic<int> bad_reads{0};
    std::thread reader([&] {
        while (writing) {
            const auto read = read_settings_json(slurp(dir / "settings.json"));
            if (!read.ok() || (read.value() != values[0] && read.value() != values[1])) ++bad_reads;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 6; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) write_settings_file(dir, values[(t + i) % 2]);
        });
    for (auto& w : writers) w.join();
    writing = false;
    reader.join();
    EXPECT_EQ(bad_reads, 0);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"settings.json"});  // no temporary file is left
}

// Two programs of one user (one per display) share the folder and its temporary name.
TEST_F(StateFiles, saves_from_two_processes_never_leave_a_mixed_file) {
    const Settings values[] = {small_saved_value(), large_saved_value()};
    write_settings_file(dir, values[0]);
    pid_t savers[2];
    for (pid_t& saver : savers) {
        saver = start_save_loop();
        ASSERT_GE(saver, 0);
    }
    int bad_reads = 0;
    for (int i = 0; i < 3000; ++i) {
        const auto read = read_settings_json(slurp(dir / "settings.json"));
        if (!read.ok() || (read.value() != values[0] && read.value() != values[1])) ++bad_reads;
    }
    for (const pid_t saver : savers) {
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    EXPECT_EQ(bad_reads, 0);
}

// A saver killed at random moments leaves the old or the new content, never a broken file.
TEST_F(StateFiles, save_survives_kill_at_any_moment) {
    const Settings values[] = {small_saved_value(), large_saved_value()};
    write_settings_file(dir, values[1]);
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        const pid_t child = start_save_loop();
        ASSERT_GE(child, 0);
        ::usleep(2000 + random() % 30000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the save loop ended by itself";
        const auto read = read_settings_json(slurp(dir / "settings.json"));
        ASSERT_TRUE(read.ok()) << "round " << round << ": " << read.message();
        EXPECT_TRUE(read.value() == values[0] || read.value() == values[1]) << "round " << round;
    }
}

// Another program (or another user who can open the folder) holding a lock on it never holds up
// a save, so quitting always ends.
TEST_F(StateFiles, saves_never_wait_for_a_lock_on_the_folder) {
    fs::create_directories(dir);
    const int holder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    Settings s;
    s.general.lang = "ko";
    write_settings_file(dir, s);
    EXPECT_EQ(read_settings_file(dir), s);
    ::close(holder);
}

// What the file opener accepts: regular files (also through a link) up to the limit; anything
// else fails at once without waiting on it or reading it.
TEST_F(StateFiles, the_file_opener_reads_only_regular_files_of_bounded_size) {
    fs::create_directories(dir);
    const fs::path file = dir / "file";
    put(file, "{}");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(file, dir / "link");
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory(dir / "folder");
    put(dir / "large", std::string(101, 'x'));
    put(dir / "full", std::string(100, 'x'));
    using posix_file::ReadStatus;
    struct Case {
        const char* name;
        ReadStatus status;
        std::string content;
    };
    const Case cases[] = {
        {"file", ReadStatus::ok, "{}"},
        {"link", ReadStatus::ok, "{}"},  // settings kept in a folder of dotfiles
        {"full", ReadStatus::ok, std::string(100, 'x')},
        {"large", ReadStatus::failed, ""},
        {"fifo", ReadStatus::failed, ""},  // no writer: opening it would wait for ever
        {"zero", ReadStatus::failed, ""},  // a device without end
        {"folder", ReadStatus::failed, ""},
        {"missing", ReadStatus::missing, ""},
        {"dangling", ReadStatus::missing, ""},
    };
    for (const auto& c : cases) {
        std::string content;
        EXPECT_EQ(posix_file::read_whole_file(dir / c.name, 100, content), c.status) << c.name;
        if (c.status == ReadStatus::ok) {
            EXPECT_EQ(content, c.content) << c.name;
        }
    }
}

// Files that are no settings or account files count as unreadable, with the usual fall-backs.
TEST_F(StateFiles, pipes_devices_and_huge_files_read_as_unreadable) {
    fs::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir / "settings.json").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "account.json");
    EXPECT_EQ(read_settings_file(dir), default_settings());
    EXPECT_EQ(read_account_file(dir), Account{});

    Settings s;
    s.look.face = "lcd";
    write_settings_file(dir, s);  // the pipe is set aside like any unreadable file
    EXPECT_EQ(read_settings_file(dir), s);
    EXPECT_TRUE(fs::is_fifo(dir / "settings.json.bad"));

    Settings korean;
    korean.general.lang = "ko";
    put(dir / "settings.json", write_settings_pretty(korean) + std::string(4 * 1024 * 1024, ' '));
    EXPECT_EQ(read_settings_file(dir), default_settings());

    const std::string account = R"({"token":"t","email":"e","nick":null})";
    fs::remove(dir / "account.json");
    put(dir / "account.json", account + std::string(64 * 1024, ' '));
    EXPECT_EQ(read_account_file(dir), Account{});
    put(dir / "account.json", account);
    EXPECT_EQ(read_account_file(dir), (Account{"t", "e", std::nullopt}));
}

TEST_F(StateFiles, account_file_is_private_and_replaced_whole) {
    put(dir / "account.json", "{}");
    fs::permissions(dir / "account.json", fs::perms(0644));
    const Account account{"secret-token", "a@b.c", std::nullopt};
    save_account(dir, account);
    EXPECT_EQ(slurp(dir / "account.json"), R"({"token":"secret-token","email":"a@b.c","nick":null})");
    EXPECT_EQ(mode_of(dir / "account.json"), 0600u);
    EXPECT_FALSE(fs::exists(dir / "account.json.tmp"));
    EXPECT_EQ(read_account_file(dir), account);

    save_account(dir, Account{"", "a@b.c", "kim"});  // signing out removes the file
    EXPECT_FALSE(fs::exists(dir / "account.json"));
    save_account(dir, Account{});  // and doing so again is no error
    EXPECT_EQ(read_account_file(dir), Account{});
}

// The temporary file carries the token: neither a failed save nor a sign-out leaves it behind.
TEST_F(StateFiles, no_copy_of_the_token_outlives_a_failed_save_or_a_sign_out) {
    fs::create_directories(dir / "account.json" / "in-the-way");  // the rename cannot replace it
    save_account(dir, Account{"secret-token", "e", std::nullopt});
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"account.json"});

    fs::remove_all(dir / "account.json");
    const std::string left = R"({"token":"left-by-a-crash","email":"e","nick":null})";
    put(dir / "account.json.tmp", left);  // the fixed name of older versions
    put(dir / ("account.json.tmp-" + std::to_string(ended_pid()) + "-0"), left);
    put(dir / ("account.json.tmp-" + std::to_string(::getpid()) + "-9"), left);
    save_account(dir, Account{});
    EXPECT_TRUE(names_in(dir).empty());
}

// Two programs (one per display) share the folder: each save writes a file of its own, so the
// account file is always one program's whole document.
TEST_F(StateFiles, account_saves_of_two_processes_never_mix) {
    const Account accounts[] = {{"token-" + std::string(60000, 'a'), "a@b.c", std::nullopt},
                                {"token-b", "b@c.d", "kim"}};
    save_account(dir, accounts[0]);
    std::vector<pid_t> savers;
    for (const Account& account : accounts) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            while (true) save_account(dir, account);
        }
        savers.push_back(child);
    }
    int bad_reads = 0;
    for (int i = 0; i < 20000; ++i) {
        const Account read = read_account_file(dir);
        if (read != accounts[0] && read != accounts[1]) ++bad_reads;
    }
    for (const pid_t saver : savers) {
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    EXPECT_EQ(bad_reads, 0);
}

// A save killed between its temporary file and the rename leaves that file; the next start
// removes it unless the program that wrote it still runs (another display's program).
TEST_F(StateFiles, temporary_files_of_ended_saves_are_removed_at_start) {
    const std::string ended = std::to_string(ended_pid());
    const std::string running = std::to_string(::getppid());
    const std::string own = std::to_string(::getpid());  // a crashed program that had this pid
    for (const std::string& name : std::vector<std::string>{
             "settings.json.tmp-" + ended + "-3", "settings.json.tmp-" + own + "-0",
             "account.json.tmp-" + ended + "-1", "update.json.tmp-" + ended + "-2",
             "settings.json.tmp-" + running + "-7", "account.json.tmp-" + running + "-0", "settings.json.tmp",
             "settings.json.tmp-" + ended + "-", "settings.json.tmp-" + ended + "-1-2",
             "settings.json.tmp-x-1", "settings.json.tmp" + ended + "-1", "other.json.tmp-" + ended + "-1",
             "settings.json.bad"})
        put(dir / name, "{}");
    write_settings_file(dir, Settings{});

    remove_abandoned_saves(dir);
    std::vector<std::string> kept = {"account.json.tmp-" + running + "-0",
                                     "other.json.tmp-" + ended + "-1",
                                     "settings.json",
                                     "settings.json.bad",
                                     "settings.json.tmp",
                                     "settings.json.tmp" + ended + "-1",
                                     "settings.json.tmp-" + ended + "-",
                                     "settings.json.tmp-" + ended + "-1-2",
                                     "settings.json.tmp-" + running + "-7",
                                     "settings.json.tmp-x-1"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(dir), kept);
    remove_abandoned_saves(root / "missing");  // no folder yet: nothing to do
}

// What the program knows of a version that never came up outlives the program.
TEST_F(StateFiles, update_file_remembers_the_version_that_never_came_up) {
    EXPECT_EQ(read_version_that_never_came_up(dir), std::nullopt);
    save_version_that_never_came_up(dir, "0.2.0");
    EXPECT_EQ(read_version_that_never_came_up(dir), "0.2.0");
    save_version_that_never_came_up(dir, "0.3.0-beta.1");
    EXPECT_EQ(read_version_that_never_came_up(dir), "0.3.0-beta.1");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"update.json"});
    for (const char* unreadable :
         {"", "not json", "[\"0.2.0\"]", R"({"never_came_up": 2})", R"({"other": "0.2.0"})"}) {
        put(dir / "update.json", unreadable);
        EXPECT_EQ(read_version_that_never_came_up(dir), std::nullopt) << unreadable;
    }
}

TEST_F(StateFiles, new_account_folder_is_private) {
    save_account(dir, Account{"t", "e", "n"});
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "account.json"), 0600u);
    EXPECT_EQ(read_account_file(dir), (Account{"t", "e", "n"}));
    put(dir / "account.json", R"({"token":"t","email":5})");
    EXPECT_EQ(read_account_file(dir), Account{});
}

TEST_F(StateFiles, config_folder_follows_xdg_then_home) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string password_home;
        fs::path expected;
    };
    const Case cases[] = {
        {{{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/p", "/x/cfg/com.vellumtide.desktop"},
        {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/u"}},
         "/p",
         "/home/u/.config/com.vellumtide.desktop"},
        {{{"HOME", "/home/u"}}, "/p", "/home/u/.config/com.vellumtide.desktop"},
        {{{"HOME", ""}}, "/p", "/p/.config/com.vellumtide.desktop"},
    };
    for (const auto& c : cases) {
        const EnvLookup env = [&](const char* name) {
            const auto it = c.env.find(name);
            return it == c.env.end() ? std::string() : it->second;
        };
        EXPECT_EQ(resolve_config_dir(env, c.password_home), c.expected);
    }
}

// Without a home the folder sits in the shared temporary folder, so it must be ours alone.
TEST_F(StateFiles, config_folder_without_home_is_private_to_the_user) {
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    const EnvLookup env = [&](const char* name) { return std::string(name) == "TMPDIR" ? tmp.string() : ""; };
    const fs::path usual = tmp / ("vellumtide-" + std::to_string(::getuid()));

    EXPECT_EQ(resolve_config_dir(env, ""), usual);
    EXPECT_EQ(mode_of(usual), 0700u);
    EXPECT_EQ(resolve_config_dir(env, ""), usual);  // found again on the next start

    // Planted by someone else: a link to another folder, or a folder open to others.
    fs::remove(usual);
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", usual);
    fs::path chosen = resolve_config_dir(env, "");
    EXPECT_NE(chosen, usual);
    EXPECT_EQ(chosen.parent_path(), tmp);
    EXPECT_EQ(mode_of(chosen), 0700u);

    fs::remove(usual);
    fs::create_directory(usual);
    fs::permissions(usual, fs::perms(0777));
    chosen = resolve_config_dir(env, "");
    EXPECT_NE(chosen, usual);
    EXPECT_EQ(chosen.parent_path(), tmp);
}

// The folder rules: a folder others can write is closed, one of another user is not used.
TEST_F(StateFiles, config_folder_rules) {
    const bool root_user = ::geteuid() == 0;
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    const EnvLookup env = [&](const char* name) { return std::string(name) == "TMPDIR" ? tmp.string() : ""; };
    const fs::path stand_in = tmp / ("vellumtide-" + std::to_string(::getuid()));
    const auto folder = [&](mode_t mode, uid_t owner = ::getuid()) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::chmod(dir.c_str(), mode);
        if (owner != ::getuid()) (void)!::chown(dir.c_str(), owner, owner);
        return dir;
    };
    struct Case {
        std::string what;
        std::function<fs::path()> make;
        fs::path used;
        unsigned mode_after;  // of the folder as given; 0: not looked at
        std::string note;     // a part of it; empty: no note
    };
    const Case cases[] = {
        {"missing (made private by the first save)",
         [&] {
             fs::remove_all(dir);
             return dir;
         },
         dir, 0, ""},
        {"private", [&] { return folder(0700); }, dir, 0700, ""},
        {"readable by others", [&] { return folder(0755); }, dir, 0755, ""},
        {"writable by others", [&] { return folder(0777); }, dir, 0700, "now closed to them (0700)"},
        {"writable by the group", [&] { return folder(0770); }, dir, 0700, "now closed to them (0700)"},
        {"a link to the user's own folder",
         [&] {
             fs::create_directories(root / "dotfiles");
             ::chmod((root / "dotfiles").c_str(), 0700);
             fs::remove_all(dir);
             fs::create_directory_symlink(root / "dotfiles", dir);
             return dir;
         },
         dir, 0700, ""},
    };
    for (const auto& c : cases) {
        const CheckedConfigDir checked = check_config_dir(c.make(), env);
        EXPECT_EQ(checked.dir, c.used) << c.what;
        if (c.mode_after) {
            EXPECT_EQ(mode_of(dir), c.mode_after) << c.what;
        }
        if (c.note.empty()) {
            EXPECT_EQ(checked.note, "") << c.what;
        } else {
            EXPECT_NE(checked.note.find(c.note), std::string::npos) << c.what << ": " << checked.note;
        }
    }

    if (!root_user) GTEST_SKIP() << "needs root to make a folder of another user";
    const fs::path theirs = folder(0777, 65534);
    const CheckedConfigDir checked = check_config_dir(theirs, env);
    EXPECT_EQ(checked.dir, stand_in);
    EXPECT_EQ(mode_of(stand_in), 0700u);
    EXPECT_EQ(mode_of(theirs), 0777u);  // not ours to change
    EXPECT_NE(checked.note.find("belongs to another user; using " + stand_in.string()), std::string::npos)
        << checked.note;
}

}  // namespace
}  // namespace vt
