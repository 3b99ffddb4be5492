#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "account/product_server.h"
#include "account/result.h"
#include "state/app.h"

// The settings backup: one JSON document per user on the product server, shared with other
// clients. The desktop program owns only "storage"."vellumtide-desktop" and carries every other
// member through unchanged.
namespace vt::account {

inline constexpr const char* kDesktopStorage = "vellumtide-desktop";

struct BackupDoc {
    nlohmann::json value;  // null when the reply was empty or not JSON
    std::string text;      // the reply as read, for the settings reader's own rules
};

// GET "/api/me/backup"; any status but 200 gives api_error_text.
Result<BackupDoc> fetch_backup(const ProductServer& server, const std::string& token);

// The document with "format", "version", "designs" (an array) and "storage" (an object) in place;
// anything but an object starts a new document.
nlohmann::json repaired_backup(nlohmann::json document);

// Writes the current settings into the document and records the backup time in
// Settings.synced; gives that time. Signed out: "login_required" without a request.
Result<std::int64_t> push_backup(App& app, const ProductServer& server);

// The desktop settings the backup holds, with their own "synced" and "changed"; none when it
// holds none that can be read.
Result<std::optional<Settings>> pull_backup_settings(App& app, const ProductServer& server);

// The automatic backup: a thread of its own runs push_backup once and drops the result.
void auto_sync_thread(AppHandle app, const ProductServer& server);

}  // namespace vt::account
