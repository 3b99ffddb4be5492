#include "shell/account_tasks.h"

#include <gtest/gtest.h>

#include "../account/stand_in.h"
#include "shell_fixture.h"
#include "state/files.h"

namespace vt::shell {
namespace {

using nlohmann::json;
using testing::ShellFixture;

struct AccountTasksTest : ::testing::Test {
    AccountTasksTest()
        : f(Settings{}, Account{"tok", "me@x.com", std::nullopt}),
          tasks(stand_in.server(), ProgramUpdates({}, std::nullopt, {})) {
        // The tasks read the shell's settings and account at call time, so tests may change either
        // after construction and before a call.
        tasks.attach(f.shell);
    }

    ShellFixture f;
    // Declared before tasks because members are built in declaration order, and the initializer of
    // tasks takes stand_in.server().
    account::testing::StandInServer stand_in;
    ServerAccountTasks tasks;
};

TEST_F(AccountTasksTest, TheCodeIsAskedForInTheProgramsLanguage) {
    // The language is changed only after construction, so the request must pick it up from the
    // settings at call time.
    with_lock(f.shell.app->settings, [](Settings& s) { s.general.lang = "ko"; });
    stand_in.routes({{"POST /api/auth/send", {{"status", 200}}}});
    EXPECT_EQ(std::get<json>(tasks.auth_send("me@x.com")), json(nullptr));
    // requests() keeps each request; the first one's body is a JSON string whose "lang" must be
    // the program's language.
    EXPECT_EQ(json::parse(stand_in.requests().at(0)["body"].get<std::string>())["lang"], "ko");
}

TEST_F(AccountTasksTest, ARestoreTakesEffectLikeASaveAndNothingWhenThereIsNone) {
    // The storage object lacks the program's key, so sync_pull answers false and takes no effect;
    // the journal stays empty.
    stand_in.routes({{"GET /api/me/backup", {{"body", {{"storage", json::object()}}}}}});
    EXPECT_EQ(std::get<json>(tasks.sync_pull()), json(false));
    EXPECT_TRUE(f.journal.calls.empty());

    // The local backup time is 300 and the restored copy says 999; the local value must win.
    with_lock(f.shell.app->settings, [](Settings& s) { s.synced = 300; });
    stand_in.routes(
        {{"GET /api/me/backup",
          {{"body",
            {{"storage", {{"vellumtide-desktop", {{"look", {{"face", "lcd"}}}, {"synced", 999}}}}}}}}}});
    // true means the restore took place, and it takes effect like a save. The face from the backup
    // is in force and changed gets a fresh stamp, while synced stays local.
    EXPECT_EQ(std::get<json>(tasks.sync_pull()), json(true));
    const Settings now = with_lock(f.shell.app->settings, [](const Settings& s) { return s; });
    EXPECT_EQ(now.look.face, "lcd");
    EXPECT_EQ(now.synced, 300);
    EXPECT_GT(now.changed, 0);
    // The first effect a restore asks for is syncing the clock windows.
    EXPECT_EQ(f.journal.calls.front(), "sync_clock_windows");
}

// A sign-out or sign-in that "account.json" cannot keep changes nothing, in memory, on the disk or on
// the server: the page hears why and the user is told, so what the page shows is what the next start finds.
TEST_F(AccountTasksTest, ASignOutOrSignInTheFileCannotKeepIsToldAndChangesNothing) {
    const Account before{"tok", "me@x.com", std::nullopt};
    // A directory named account.json, with an entry inside, makes writing the file fail with "Is a
    // directory".
    std::filesystem::create_directories(f.dir / "account.json" / "in-the-way");
    stand_in.routes(
        {{"POST /api/auth/verify", {{"status", 200}, {"headers", {{"Set-Cookie", "vt_user=new; Path=/"}}}}},
         {"GET /api/auth/me", {{"body", {{"email", "other@x.com"}}}}}});

    // Sign-out stops before the server: afterwards the server has seen only the sign-in's two
    // requests.
    EXPECT_EQ(std::get<std::string>(tasks.auth_logout()), "Sign-out cannot be saved: Is a directory");
    EXPECT_EQ(std::get<std::string>(tasks.auth_verify("other@x.com", "1", false)),
              "Sign-in cannot be saved: Is a directory");
    EXPECT_EQ(with_lock(f.shell.app->account, [](const Account& a) { return a; }), before);
    // Sign-in does reach the server, verifying and then asking who signed in, but the account held
    // in memory stays as it was.
    EXPECT_EQ(stand_in.calls(), (std::vector<std::string>{"POST /api/auth/verify", "GET /api/auth/me"}));
    // The notices are shown only once pooled work runs, and they come in the order the two
    // failures happened.
    f.desktop.fake_loop().run_pool();
    EXPECT_EQ(f.notifier.shown, (std::vector<std::pair<std::string, std::string>>{
                                    {"Vellumtide", "Sign-out cannot be saved: Is a directory"},
                                    {"Vellumtide", "Sign-in cannot be saved: Is a directory"}}));

    // With the obstacle gone, sign-out succeeds, reaches the logout endpoint and resets the
    // account to an empty Account.
    std::filesystem::remove_all(f.dir / "account.json");
    EXPECT_EQ(std::get<json>(tasks.auth_logout()), json(nullptr));
    EXPECT_EQ(stand_in.calls().back(), "POST /api/auth/logout");
    EXPECT_EQ(with_lock(f.shell.app->account, [](const Account& a) { return a; }), Account{});
}

TEST_F(AccountTasksTest, ARestoreTheSettingsFileCouldNotHoldIsRefusedAsAPagesChangeIs) {
    // A label of kSettingsFileBound characters alone pushes the written settings past the bound.
    // The restore is refused with "settings_too_large", and the settings and journal stay
    // untouched.
    const json alarm = {{"label", std::string(kSettingsFileBound, 'x')}};
    stand_in.routes(
        {{"GET /api/me/backup", {{"body", {{"storage", {{"vellumtide-desktop", {{"alarms", {alarm}}}}}}}}}}});
    EXPECT_EQ(std::get<std::string>(tasks.sync_pull()), "settings_too_large");
    EXPECT_EQ(with_lock(f.shell.app->settings, [](const Settings& s) { return s; }), Settings{});
    EXPECT_TRUE(f.journal.calls.empty());
}

TEST_F(AccountTasksTest, SignedOutTheDesignsAreNotAskedFor) {
    // With an empty Account, both tasks answer "login_required" and no request reaches the server.
    with_lock(f.shell.app->account, [](Account& a) { a = Account{}; });
    EXPECT_EQ(std::get<std::string>(tasks.my_designs()), "login_required");
    EXPECT_EQ(std::get<std::string>(tasks.sync_push()), "login_required");
    EXPECT_TRUE(stand_in.calls().empty());
}

}  // namespace
}  // namespace vt::shell
