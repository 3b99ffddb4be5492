/*
 * Reads and writes the user's backup document on the product server. push_backup fetches the
 * current document and repairs its shape. It replaces only the desktop storage member with a copy
 * of the settings, PUTs the whole document back, then records the backup time locally.
 * pull_backup_settings reads the desktop member from the fetched text, and auto_sync_thread runs
 * one push on a detached thread that owns its App handle.
 */
#include "account/backup.h"

#include <system_error>
#include <thread>
#include <utility>

#include "account/api_client.h"
#include "platform/loop.h"
#include "state/clock.h"
#include "state/files.h"
#include "state/json_read.h"
#include "state/json_write.h"

namespace vt::account {

Result<BackupDoc> fetch_backup(const ProductServer& server, const std::string& token) {
    Result<ApiReply> reply = api_request(server, "GET", "/api/me/backup", token);
    if (failed(reply)) return std::get<Failure>(std::move(reply));
    ApiReply& got = std::get<ApiReply>(reply);
    // For example, a 401 gives the server's "error" string or "http_401".
    if (got.status != 200) return Failure{api_error_text(got)};
    return BackupDoc{std::move(got.body), std::move(got.text)};
}

nlohmann::json repaired_backup(nlohmann::json document) {
    // A null body (empty or not JSON) or an array starts a fresh document.
    if (!document.is_object()) {
        return {{"format", "vellumtide"},
                {"version", 1},
                {"storage", nlohmann::json::object()},
                {"designs", nlohmann::json::array()}};
    }
    if (!document.contains("format")) document["format"] = "vellumtide";
    if (!document.contains("version")) document["version"] = 1;
    // operator[] inserts a null for a missing key, which is then replaced; {"designs":{}} becomes
    // {"designs":[]}. Members not named here are kept.
    if (!document["designs"].is_array()) document["designs"] = nlohmann::json::array();
    if (!document["storage"].is_object()) document["storage"] = nlohmann::json::object();
    return document;
}

Result<std::int64_t> push_backup(App& app, const ProductServer& server) {
    const std::string token = session_token(app);
    if (token.empty()) return Failure{"login_required"};
    // The backup time is taken before the copy: a whole-settings change applied while the push
    // runs is stamped later, so it stays due and goes with the next backup.
    const std::int64_t now = now_ms();
    // The settings are copied and the lock released before any network request.
    Settings copy = with_lock(app.settings, [](const Settings& s) { return clone_settings(s); });

    Result<BackupDoc> fetched = fetch_backup(server, token);
    if (failed(fetched)) return std::get<Failure>(std::move(fetched));
    nlohmann::json document = repaired_backup(std::move(std::get<BackupDoc>(fetched).value));
    // The uploaded settings carry the same time that is recorded locally after the PUT.
    copy.synced = now;
    document["storage"][kDesktopStorage] = write_settings_value(copy);

    Result<ApiReply> put = api_request(server, "PUT", "/api/me/backup", token, document);
    if (failed(put)) return std::get<Failure>(std::move(put));
    if (std::get<ApiReply>(put).status != 200) return Failure{api_error_text(std::get<ApiReply>(put))};
    // Only a 200 from the PUT moves the local time forward; any failure before this keeps the
    // earlier value.
    with_lock(app.settings, [now](Settings& s) { s.synced = now; });
    save_settings(app);
    return now;
}

Result<std::optional<Settings>> pull_backup_settings(App& app, const ProductServer& server) {
    Result<BackupDoc> fetched = fetch_backup(server, session_token(app));
    if (failed(fetched)) return std::get<Failure>(std::move(fetched));
    const BackupDoc& document = std::get<BackupDoc>(fetched);
    // A document that is not an object means "no settings", not a failure.
    if (!document.value.is_object()) return std::optional<Settings>();
    // Read from the text, so a repeated key or "-0" in the settings count as the files' reader
    // counts them; an unreadable member is no backup.
    std::optional<ReadResult<Settings>> read =
        read_settings_json_at(document.text, {"storage", kDesktopStorage});
    if (!read || !read->ok()) return std::optional<Settings>();
    return std::optional<Settings>(std::move(read->value()));
}

void auto_sync_thread(AppHandle app, const ProductServer& server) {
    try {
        // `server` is copied into the thread, which may outlive the caller's reference.
        // std::thread throws system_error when it cannot start a thread.
        std::thread([app = std::move(app), server] { (void)push_backup(*app, server); }).detach();
    } catch (const std::system_error&) {
        platform::fatal("unable to start the backup thread");
    }
}

}  // namespace vt::account
