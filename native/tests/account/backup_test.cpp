#include "account/backup.h"

#include <gtest/gtest.h>

#include <thread>

#include "account_fixture.h"
#include "state/clock.h"
#include "state/json_write.h"

namespace vt::account {
namespace {

using nlohmann::json;
using testing::AccountFixture;

// The pushes are expected to send this token as the cookie "vt_user=tok".
const Account kSignedIn{"tok", "me@x.com", std::nullopt};

// Differs from the defaults, so the sent value and the rewritten file show these settings rather
// than defaults.
Settings changed_settings() {
    Settings s;
    s.look.face = "nixie";
    s.timers.pomo_work = 50;
    s.changed = 500;
    return s;
}

// The document the last PUT carried.
json put_document(const AccountFixture& f) {
    // Walks from the newest request backwards, so a test with several PUTs sees the last one.
    // Returns null when no PUT was made.
    const std::vector<json> requests = f.stand_in.requests();
    for (auto r = requests.rbegin(); r != requests.rend(); ++r) {
        if ((*r)["method"] == "PUT") return json::parse((*r)["body"].get<std::string>());
    }
    return nullptr;
}

// Without a token the push fails before any request is made.
TEST(BackupPush, SignedOutNothingIsAsked) {
    AccountFixture f;
    EXPECT_EQ(failure_text(push_backup(*f.app, f.server)), "login_required");
    EXPECT_TRUE(f.stand_in.calls().empty());
}

// A 200 GET with an empty body counts as no document, so the PUT carries a fresh document. The
// pushed settings already carry synced equal to the push time, 1'700'000'000'000, so the sent
// value and the saved file agree.
TEST(BackupPush, AFirstBackupWritesANewDocumentAndMarksTheSettings) {
    FakeClock clock(1'700'000'000'000);
    AccountFixture f(kSignedIn, changed_settings());
    f.stand_in.routes(
        {{"GET /api/me/backup", {{"status", 200}, {"raw", ""}}}, {"PUT /api/me/backup", {{"status", 200}}}});
    Result<std::int64_t> pushed = push_backup(*f.app, f.server);
    ASSERT_FALSE(failed(pushed)) << failure_text(pushed);
    EXPECT_EQ(std::get<std::int64_t>(pushed), 1'700'000'000'000);

    Settings expected = changed_settings();
    expected.synced = 1'700'000'000'000;
    EXPECT_EQ(put_document(f), (json{{"designs", json::array()},
                                     {"format", "vellumtide"},
                                     {"storage", {{"vellumtide-desktop", write_settings_value(expected)}}},
                                     {"version", 1}}));
    EXPECT_EQ(f.settings().synced, 1'700'000'000'000);
    EXPECT_EQ(f.file("settings.json"), write_settings_pretty(expected));
    // Members sorted by key at every level, as the value form writes them.
    const std::string body = f.stand_in.requests().back()["body"];
    // Position checks prove key order in the raw body. Top-level "designs" comes before "format",
    // and inside the settings "alarms" comes before "changed".
    EXPECT_LT(body.find("\"designs\""), body.find("\"format\""));
    EXPECT_LT(body.find("\"alarms\""), body.find("\"changed\""));
    EXPECT_EQ(testing::StandInServer::header(f.stand_in.requests().back(), "cookie"), "vt_user=tok");
}

// The version "7", the extra "owner" member and the "web-app" storage all survive. The old string
// "old" under the desktop key is replaced by the full settings value.
TEST(BackupPush, OnlyTheDesktopMemberChanges) {
    AccountFixture f(kSignedIn);
    const json foreign = {{"format", "web"},
                          {"version", "7"},
                          {"designs", {{{"id", 1}, {"name", "mine"}, {"design", {{"v", 1}}}}}},
                          {"storage", {{"web-app", {{"k", {1, 2}}}}, {"vellumtide-desktop", "old"}}},
                          {"owner", {{"plan", "pro"}}}};
    f.stand_in.routes(
        {{"GET /api/me/backup", {{"body", foreign}}}, {"PUT /api/me/backup", {{"status", 200}}}});
    ASSERT_FALSE(failed(push_backup(*f.app, f.server)));
    json expected = foreign;
    expected["storage"]["vellumtide-desktop"] = write_settings_value(f.settings());
    EXPECT_EQ(put_document(f), expected);
}

// Covers a PUT answering 500 with HTML, a 409 with an error string, a dropped connection (only the
// "network: " prefix is checked), and a failing GET that never reaches the PUT. In every case
// synced stays 42 and settings.json is never written.
TEST(BackupPush, AFailureLeavesEverythingUnchanged) {
    struct Case {
        json get;
        json put;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"body", nullptr}}, {{"status", 500}, {"raw", "<html>"}}, "http_500"},
        {{{"body", nullptr}}, {{"status", 409}, {"body", {{"error", "conflict"}}}}, "conflict"},
        {{{"body", nullptr}}, {{"drop", true}}, "network: "},
        {{{"status", 404}, {"body", {{"error", "no_user"}}}}, nullptr, "no_user"},
        {{{"status", 404}}, nullptr, "http_404"},
    };
    for (const Case& c : cases) {
        Settings before = changed_settings();
        before.synced = 42;
        AccountFixture f(kSignedIn, before);
        f.stand_in.routes({{"GET /api/me/backup", c.get}, {"PUT /api/me/backup", c.put}});
        Result<std::int64_t> pushed = push_backup(*f.app, f.server);
        ASSERT_TRUE(failed(pushed)) << c.put.dump();
        EXPECT_TRUE(failure_text(pushed).starts_with(c.error)) << failure_text(pushed);
        EXPECT_EQ(f.settings().synced, 42);
        EXPECT_FALSE(std::filesystem::exists(f.dir / "settings.json"));
    }
}

// The GET is held for 1.5 s. The test waits until that request is logged, then moves the clock to
// 20'000 and edits the settings. The push must still record 10'000, the time it started, and send
// the face it read before the edit. That leaves changed greater than synced, so the edit is still
// due.
TEST(BackupPush, AChangeAppliedDuringThePushStaysDue) {
    FakeClock clock(10'000);
    AccountFixture f(kSignedIn);
    f.stand_in.routes({{"GET /api/me/backup", {{"body", nullptr}, {"delay", 1.5}}},
                       {"PUT /api/me/backup", {{"status", 200}}}});
    // Runs on a thread so the test can change the settings while the delayed GET is pending.
    std::thread push([&] { (void)push_backup(*f.app, f.server); });
    // Once the document is being read, the user saves new settings at a later moment.
    while (f.stand_in.calls().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    clock.set(20'000);
    with_lock(f.app->settings, [](Settings& s) {
        s.look.face = "swiss";
        s.changed = now_ms();
    });
    push.join();

    const Settings now = f.settings();
    EXPECT_EQ(now.synced, 10'000);
    EXPECT_GT(now.changed, now.synced) << "the change was not sent and must go with the next backup";
    EXPECT_EQ(put_document(f)["storage"]["vellumtide-desktop"]["look"]["face"], "flip");
}

// auto_sync_thread must return at once, so synced is still 0 right after the call. The test then
// polls for settings.json for up to 20 s, and expects exactly one GET and one PUT.
TEST(BackupPush, TheAutomaticBackupRunsOnAThreadOfItsOwn) {
    AccountFixture f(kSignedIn, changed_settings());
    f.stand_in.routes({{"GET /api/me/backup", {{"body", nullptr}, {"delay", 0.5}}},
                       {"PUT /api/me/backup", {{"status", 200}}}});
    auto_sync_thread(f.app, f.server);
    EXPECT_EQ(f.settings().synced, 0) << "the caller does not wait";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Done once the settings carrying the new time are saved.
    while (!std::filesystem::exists(f.dir / "settings.json") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GT(f.settings().synced, 0);
    EXPECT_EQ(f.stand_in.calls(), (std::vector<std::string>{"GET /api/me/backup", "PUT /api/me/backup"}));
}

// Every case succeeds, and a rejected member yields nullopt rather than a failure. Settings
// written as an array of the file's 13 members in file order are accepted, while 14 are not. "{}"
// gives default Settings. An unknown value, a -0 number, a duplicate key, null, a missing desktop
// member, a non-object storage or an empty body each give nullopt.
TEST(BackupPull, TheBackedUpSettingsAreReadByTheFilesRules) {
    Settings array_form;
    array_form.timers.pomo_work = 40;
    array_form.changed = 99;
    array_form.synced = 77;
    json as_array = json::array();
    // ordered_json keeps the member order write_settings_json produced, so array element i is the
    // file's i-th member. Each element is reparsed into plain json.
    const nlohmann::ordered_json in_file_order =
        nlohmann::ordered_json::parse(write_settings_json(array_form));
    for (const auto& member : in_file_order) as_array.push_back(json::parse(member.dump()));
    ASSERT_EQ(as_array.size(), 13u);

    auto desktop = [](const std::string& member) {
        // Built as raw text so the duplicate "changed" keys and the -0 reach the parser unchanged.
        // A json object would have collapsed them.
        return json{{"status", 200},
                    {"raw", R"({"format":"vellumtide","storage":{"vellumtide-desktop":)" + member + "}}"}};
    };
    struct Case {
        json route;
        std::optional<Settings> settings;
    };
    const std::vector<Case> cases = {
        {desktop("{}"), Settings{}},
        {desktop(as_array.dump()), array_form},
        {desktop(R"({"general": "dark"})"), std::nullopt},
        {desktop(R"({"timers": {"pomo_work": -0}})"), std::nullopt},
        {desktop(R"({"changed": 1, "changed": 2})"), std::nullopt},
        {desktop(R"(null)"), std::nullopt},
        {{{"status", 200}, {"body", {{"storage", {{"web", 1}}}}}}, std::nullopt},
        {{{"status", 200}, {"body", {{"storage", {1}}}}}, std::nullopt},
        {{{"status", 200}, {"raw", ""}}, std::nullopt},
    };
    json too_long = as_array;
    too_long.push_back(0);
    for (const Case& c : cases) {
        AccountFixture f(kSignedIn);
        f.stand_in.routes({{"GET /api/me/backup", c.route}});
        Result<std::optional<Settings>> pulled = pull_backup_settings(*f.app, f.server);
        ASSERT_FALSE(failed(pulled)) << failure_text(pulled);
        EXPECT_EQ(std::get<std::optional<Settings>>(pulled), c.settings) << c.route.dump();
    }
    // The over-long array, 13 members plus one extra 0, must also give nullopt.
    AccountFixture f(kSignedIn);
    f.stand_in.routes({{"GET /api/me/backup", desktop(too_long.dump())}});
    EXPECT_EQ(std::get<std::optional<Settings>>(pull_backup_settings(*f.app, f.server)), std::nullopt);
}

// With no account, the pull still sends its request, without a cookie, and returns the server's
// error string "login". An unreachable server gives a "network: " failure.
TEST(BackupPull, SignedOutTheServerDecides) {
    AccountFixture f;
    f.stand_in.routes({{"GET /api/me/backup", {{"status", 401}, {"body", {{"error", "login"}}}}}});
    EXPECT_EQ(failure_text(pull_backup_settings(*f.app, f.server)), "login");
    EXPECT_EQ(testing::StandInServer::header(f.stand_in.requests().at(0), "cookie"), "");
    EXPECT_TRUE(
        failure_text(pull_backup_settings(*f.app, f.stand_in.unreachable())).starts_with("network: "));
}

}  // namespace
}  // namespace vt::account
