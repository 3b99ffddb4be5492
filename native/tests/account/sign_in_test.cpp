#include "account/sign_in.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "account_fixture.h"
#include "state/files.h"

namespace vt::account {
namespace {

using nlohmann::json;
using testing::AccountFixture;
using testing::StandInServer;

// A verify reply that sets the session cookie to the given token.
json verified(const std::string& token) {
    return {{"status", 200},
            {"body", {{"ok", true}}},
            {"headers", {{"Set-Cookie", "vt_user=" + token + "; Path=/"}}}};
}

// A backup whose desktop member holds only "changed", which the sign-in answer reports as
// "remote".
json backup_with_changed(std::int64_t changed) {
    return {{"status", 200}, {"body", {{"storage", {{"vellumtide-desktop", {{"changed", changed}}}}}}}};
}

TEST(SignIn, ConsentThenASessionStoredInMemoryAndFile) {
    AccountFixture f;
    f.stand_in.routes({{"POST /api/auth/verify", {{"status", 428}, {"body", {{"error", "consent"}}}}}});
    Result<json> refused = auth_verify(*f.app, f.server, "me@x.com", "123456", false);
    EXPECT_EQ(failure_text(refused), "agree_required");

    f.stand_in.routes({{"POST /api/auth/verify", verified("tok-1")},
                       {"GET /api/auth/me", {{"body", {{"email", "Me@X.com"}, {"nick", "neo"}}}}},
                       {"GET /api/me/backup", backup_with_changed(1234)}});
    Result<json> signed_in = auth_verify(*f.app, f.server, "me@x.com", "123456", true);
    ASSERT_FALSE(failed(signed_in)) << failure_text(signed_in);
    EXPECT_EQ(std::get<json>(signed_in), (json{{"email", "Me@X.com"}, {"nick", "neo"}, {"remote", 1234}}));
    EXPECT_EQ(f.account(), (Account{"tok-1", "Me@X.com", "neo"}));
    EXPECT_EQ(f.file("account.json"), R"({"token":"tok-1","email":"Me@X.com","nick":"neo"})");
    struct stat info {};
    ASSERT_EQ(::stat((f.dir / "account.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600);

    const std::vector<json> requests = f.stand_in.requests();
    ASSERT_EQ(f.stand_in.calls(), (std::vector<std::string>{"POST /api/auth/verify", "POST /api/auth/verify",
                                                            "GET /api/auth/me", "GET /api/me/backup"}));
    EXPECT_EQ(json::parse(requests[0]["body"].get<std::string>()),
              (json{{"email", "me@x.com"}, {"code", "123456"}}));
    EXPECT_EQ(
        json::parse(requests[1]["body"].get<std::string>()),
        (json{{"email", "me@x.com"}, {"code", "123456"}, {"agree", {{"terms", true}, {"privacy", true}}}}));
    EXPECT_EQ(StandInServer::header(requests[1], "cookie"), "");
    EXPECT_EQ(StandInServer::header(requests[2], "cookie"), "vt_user=tok-1");
    EXPECT_EQ(StandInServer::header(requests[3], "cookie"), "vt_user=tok-1");
}

// The cases are a 200 with no cookie, an empty token, a server error string, an HTML 500, and a
// profile request that drops its connection. Each fails, and the old account stays in memory with
// nothing written to account.json.
TEST(SignIn, AFailedVerificationLeavesTheAccountAsItWas) {
    const Account before{"old", "old@x.com", std::nullopt};
    struct Case {
        json verify;
        json me;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{{"status", 200}, {"body", json::object()}}, nullptr, "no_session"},
        {verified(""), nullptr, "no_session"},
        {{{"status", 400}, {"body", {{"error", "bad_code"}}}}, nullptr, "bad_code"},
        {{{"status", 500}, {"raw", "<html>"}}, nullptr, "http_500"},
        {verified("new"), {{"drop", true}}, "network: "},
    };
    for (const Case& c : cases) {
        AccountFixture f(before);
        f.stand_in.routes({{"POST /api/auth/verify", c.verify}, {"GET /api/auth/me", c.me}});
        Result<json> result = auth_verify(*f.app, f.server, "me@x.com", "1", true);
        ASSERT_TRUE(failed(result)) << c.verify.dump();
        EXPECT_TRUE(failure_text(result).starts_with(c.error)) << failure_text(result);
        EXPECT_EQ(f.account(), before);
        EXPECT_EQ(f.file("account.json"), "");
    }
}

// A 401 profile keeps the typed email and gives a null nick. An empty email is kept as is, and a
// non-string nick becomes null. "remote" is null when the backup is empty, lacks the desktop
// member or answers 500. Whatever the answer, the token is saved and the file records a null nick.
TEST(SignIn, TheProfileAndTheBackupShapeTheAnswerButNeverStopTheSignIn) {
    struct Case {
        json me;
        json backup;
        json answer;
    };
    const std::vector<Case> cases = {
        {{{"status", 401}, {"body", {{"error", "unauthorized"}}}},
         backup_with_changed(5),
         {{"email", "typed@x.com"}, {"nick", nullptr}, {"remote", 5}}},
        {{{"body", {{"email", ""}, {"nick", 7}}}},
         {{"status", 200}, {"raw", ""}},
         {{"email", ""}, {"nick", nullptr}, {"remote", nullptr}}},
        {{{"body", {{"email", "a@x.com"}}}},
         {{"status", 200}, {"body", {{"storage", {{"web", 1}}}}}},
         {{"email", "a@x.com"}, {"nick", nullptr}, {"remote", nullptr}}},
        {{{"body", {{"email", "a@x.com"}}}},
         {{"status", 500}},
         {{"email", "a@x.com"}, {"nick", nullptr}, {"remote", nullptr}}},
    };
    for (const Case& c : cases) {
        AccountFixture f;
        f.stand_in.routes({{"POST /api/auth/verify", verified("t")},
                           {"GET /api/auth/me", c.me},
                           {"GET /api/me/backup", c.backup}});
        Result<json> result = auth_verify(*f.app, f.server, "typed@x.com", "1", false);
        ASSERT_FALSE(failed(result)) << failure_text(result);
        EXPECT_EQ(std::get<json>(result), c.answer);
        EXPECT_EQ(f.account().token, "t");
        EXPECT_EQ(f.file("account.json"),
                  R"({"token":"t","email":)" + c.answer["email"].dump() + R"(,"nick":null})");
    }
}

// While signed out, auth_nick still posts, without a cookie, and returns the server's error. A
// successful send returns json null. A reply without "nick" stores and returns "", while a reply
// with "Neo" stores the server's form. Logout clears the account and deletes account.json. The
// logged bodies show two-space pretty printing, and logout sends {}.
TEST(SignIn, SendCodeNicknameAndSignOut) {
    AccountFixture f;
    f.stand_in.routes({{"POST /api/auth/send", {{"status", 429}, {"body", {{"error", "rate_limited"}}}}},
                       {"POST /api/auth/nick", {{"status", 401}, {"body", {{"error", "login"}}}}}});
    EXPECT_EQ(failure_text(auth_send(f.server, "me@x.com", "ko")), "rate_limited");
    EXPECT_EQ(failure_text(auth_nick(*f.app, f.server, "neo")), "login");
    f.stand_in.routes({{"POST /api/auth/send", {{"status", 200}}}});
    EXPECT_EQ(std::get<json>(auth_send(f.server, "me@x.com", "en")), json(nullptr));

    with_lock(f.app->account, [](Account& a) { a = {"tok", "me@x.com", std::nullopt}; });
    f.stand_in.routes({{"POST /api/auth/nick", {{"status", 200}, {"body", {{"ok", true}}}}}});
    EXPECT_EQ(std::get<std::string>(auth_nick(*f.app, f.server, "neo")), "");
    EXPECT_EQ(f.file("account.json"), R"({"token":"tok","email":"me@x.com","nick":""})");
    f.stand_in.routes({{"POST /api/auth/nick", {{"status", 200}, {"body", {{"nick", "Neo"}}}}}});
    EXPECT_EQ(std::get<std::string>(auth_nick(*f.app, f.server, "neo")), "Neo");
    EXPECT_EQ(f.account().nick, "Neo");

    auth_logout(*f.app, f.server);
    EXPECT_EQ(f.account(), Account{});
    EXPECT_FALSE(std::filesystem::exists(f.dir / "account.json"));

    const std::vector<json> requests = f.stand_in.requests();
    std::vector<std::string> sent;
    for (const json& r : requests)
        sent.push_back(r["path"].get<std::string>() + " " + r["body"].get<std::string>() + " " +
                       StandInServer::header(r, "cookie"));
    EXPECT_EQ(sent, (std::vector<std::string>{
                        "/api/auth/send {\n  \"email\": \"me@x.com\",\n  \"lang\": \"ko\"\n} ",
                        "/api/auth/nick {\n  \"nick\": \"neo\"\n} ",
                        "/api/auth/send {\n  \"email\": \"me@x.com\",\n  \"lang\": \"en\"\n} ",
                        "/api/auth/nick {\n  \"nick\": \"neo\"\n} vt_user=tok",
                        "/api/auth/nick {\n  \"nick\": \"neo\"\n} vt_user=tok",
                        "/api/auth/logout {} vt_user=tok",
                    }));
}

TEST(SignIn, SignOutWithTheServerDownStillSignsOut) {
    AccountFixture f({"tok", "me@x.com", "neo"});
    with_lock(f.app->account, [&](Account& a) { save_account(f.dir, a); });
    ASSERT_TRUE(std::filesystem::exists(f.dir / "account.json"));
    auth_logout(*f.app, f.stand_in.unreachable());
    EXPECT_EQ(f.account(), Account{});
    EXPECT_FALSE(std::filesystem::exists(f.dir / "account.json"));
    auth_logout(*f.app, f.server);  // already signed out: posts without a cookie, finds no file
    ASSERT_EQ(f.stand_in.requests().size(), 1u);
    EXPECT_EQ(StandInServer::header(f.stand_in.requests()[0], "cookie"), "");
}

}  // namespace
}  // namespace vt::account
