/*
 * Carries out the pages' account and backup commands against the product server and turns each
 * account result into a TaskResult: a failure becomes its text, and a success becomes its value as
 * JSON. When signing in or out meets an unsaved-account error, that error goes to tell_unsaved
 * instead. A pulled backup's settings go through apply_new_settings on the main thread.
 */
#include "shell/account_tasks.h"

#include "account/api_client.h"
#include "account/backup.h"
#include "account/my_designs.h"
#include "account/sign_in.h"
#include "shell/apply.h"
#include "shell/effects.h"
#include "shell/texts.h"

namespace vt::shell {

namespace {

// Fits any success type that nlohmann::json can be built from; the value is moved out of the
// variant.
template <class T>
TaskResult task_result(account::Result<T> result) {
    if (account::failed(result)) return account::failure_text(result);
    return nlohmann::json(std::move(std::get<T>(result)));
}

}  // namespace

TaskResult ServerAccountTasks::auth_send(const std::string& email) {
    // The language is copied out under the settings lock, so that lock is not held while the
    // server is asked.
    const std::string lang =
        with_lock(shell_->app->settings, [](const Settings& s) { return ui_lang(s.general.lang); });
    return task_result(account::auth_send(server_, email, lang));
}

TaskResult ServerAccountTasks::auth_verify(const std::string& email, const std::string& code, bool agree) {
    account::Result<nlohmann::json> result = account::auth_verify(*shell_->app, server_, email, code, agree);
    if (const auto* failure = std::get_if<account::Failure>(&result);
        failure && failure->unsaved_account != 0)
        return tell_unsaved(*shell_, "signin_unsaved", failure->unsaved_account);
    return task_result(std::move(result));
}

TaskResult ServerAccountTasks::auth_nick(const std::string& nick) {
    return task_result(account::auth_nick(*shell_->app, server_, nick));
}

TaskResult ServerAccountTasks::auth_logout() {
    if (const int error = account::auth_logout(*shell_->app, server_); error != 0)
        return tell_unsaved(*shell_, "signout_unsaved", error);
    return nlohmann::json(nullptr);
}

TaskResult ServerAccountTasks::my_designs() {
    const std::string token = account::session_token(*shell_->app);
    // Without a session token the server is not asked, and the page gets the failure text
    // "login_required".
    if (token.empty()) return std::string("login_required");
    return task_result(account::load_my_designs(server_, token));
}

TaskResult ServerAccountTasks::sync_push() {
    return task_result(account::push_backup(*shell_->app, server_));
}

// The backed-up settings take effect on the main thread, as the page's own saves do, and are
// refused as those are.
TaskResult ServerAccountTasks::sync_pull() {
    account::Result<std::optional<Settings>> pulled = account::pull_backup_settings(*shell_->app, server_);
    if (account::failed(pulled)) return account::failure_text(pulled);
    std::optional<Settings>& settings = std::get<std::optional<Settings>>(pulled);
    // An empty optional means there was nothing to pull and answers false; true means the pulled
    // settings were applied.
    if (!settings) return nlohmann::json(false);
    TaskResult applied;
    platform::call_main([&] { applied = apply_new_settings(*shell_, std::move(*settings)); });
    // A refusal from apply_new_settings arrives as a string and is passed on unchanged.
    if (std::holds_alternative<std::string>(applied)) return applied;
    return nlohmann::json(true);
}

void ServerAccountTasks::auto_sync_thread() {
    account::auto_sync_thread(shell_->app, server_);
}

}  // namespace vt::shell
