#include "account/sign_in.h"

#include <optional>

#include "account/api_client.h"
#include "account/backup.h"
#include "state/files.h"

namespace vt::account {
namespace {

std::optional<std::string> string_member(const nlohmann::json& body, const char* name) {
    if (!body.is_object()) return std::nullopt;
    const auto found = body.find(name);
    if (found == body.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Memory and file change together under the account lock, so they always agree: a save that
// fails leaves both as they were. 0 or the save's error.
int store_account(App& app, Account account) {
    return with_lock(app.account, [&](Account& stored) {
        const int error = save_account(app.dir, account);
        if (error == 0) stored = std::move(account);
        return error;
    });
}

// A successful verification reply's session token, or the command's error.
Result<std::string> session_of(const ApiReply& reply) {
    if (reply.status == 428) return Failure{"agree_required"};
    if (reply.status != 200) return Failure{api_error_text(reply)};
    if (!reply.token || reply.token->empty()) return Failure{"no_session"};
    return *reply.token;
}

nlohmann::json remote_changed(App& app, const ProductServer& server) {
    Result<std::optional<Settings>> backup = pull_backup_settings(app, server);
    if (failed(backup) || !std::get<std::optional<Settings>>(backup)) return nullptr;
    return std::get<std::optional<Settings>>(backup)->changed;
}

}  // namespace

Result<nlohmann::json> auth_send(const ProductServer& server, const std::string& email,
                                 const std::string& lang) {
    Result<ApiReply> reply =
        api_request(server, "POST", "/api/auth/send", "", nlohmann::json{{"email", email}, {"lang", lang}});
    if (failed(reply)) return std::get<Failure>(std::move(reply));
    if (std::get<ApiReply>(reply).status != 200) return Failure{api_error_text(std::get<ApiReply>(reply))};
    return nlohmann::json(nullptr);
}

Result<nlohmann::json> auth_verify(App& app, const ProductServer& server, const std::string& email,
                                   const std::string& code, bool agree) {
    nlohmann::json body = {{"email", email}, {"code", code}};
    if (agree) body["agree"] = {{"terms", true}, {"privacy", true}};
    Result<ApiReply> verified = api_request(server, "POST", "/api/auth/verify", "", body);
    if (failed(verified)) return std::get<Failure>(std::move(verified));
    Result<std::string> session = session_of(std::get<ApiReply>(verified));
    if (failed(session)) return std::get<Failure>(std::move(session));
    const std::string& token = std::get<std::string>(session);

    // Any reply will do: without an e-mail the entered one stands, without a nickname none.
    Result<ApiReply> me = api_request(server, "GET", "/api/auth/me", token);
    if (failed(me)) return std::get<Failure>(std::move(me));
    const nlohmann::json& profile = std::get<ApiReply>(me).body;
    Account account{token, string_member(profile, "email").value_or(email), string_member(profile, "nick")};
    nlohmann::json answer = {{"email", account.email}, {"nick", nullptr}};
    if (account.nick) answer["nick"] = *account.nick;
    if (const int error = store_account(app, std::move(account)); error != 0)
        return Failure{"account_unsaved", error};

    // Read after the account is stored: the backup is fetched with its token.
    answer["remote"] = remote_changed(app, server);
    return answer;
}

Result<std::string> auth_nick(App& app, const ProductServer& server, const std::string& nick) {
    Result<ApiReply> reply =
        api_request(server, "POST", "/api/auth/nick", session_token(app), nlohmann::json{{"nick", nick}});
    if (failed(reply)) return std::get<Failure>(std::move(reply));
    const ApiReply& got = std::get<ApiReply>(reply);
    if (got.status != 200) return Failure{api_error_text(got)};
    std::string stored = string_member(got.body, "nick").value_or("");
    // The server holds the new nickname: it stays in force even when the file keeps the old one.
    with_lock(app.account, [&](Account& account) {
        account.nick = stored;
        (void)save_account(app.dir, account);
    });
    return stored;
}

int auth_logout(App& app, const ProductServer& server) {
    const std::string token = session_token(app);
    // The file goes first: a session the server ended must not come back from it at the next start.
    if (const int error = store_account(app, Account{}); error != 0) return error;
    (void)api_request(server, "POST", "/api/auth/logout", token);
    return 0;
}

}  // namespace vt::account
