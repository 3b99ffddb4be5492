/*
 * Builds the user's design list from two requests: the backup document's "designs" first, then the
 * gallery's "items". entry gives each one the same four members.
 */
#include "account/my_designs.h"

#include "account/api_client.h"
#include "account/backup.h"

namespace vt::account {
namespace {

// The element's member, or null when it has none.
nlohmann::json member_or_null(const nlohmann::json& element, const char* name) {
    const auto found = element.find(name);
    return found == element.end() ? nlohmann::json(nullptr) : *found;
}

// Callers check that "design" exists first, since a const operator[] does not insert a missing
// key. The name comes from "name" for backup entries and from "title" for gallery ones.
nlohmann::json entry(const nlohmann::json& element, const char* name_member, const char* source) {
    return {{"design", element["design"]},
            {"id", member_or_null(element, "id")},
            {"name", member_or_null(element, name_member)},
            {"src", source}};
}

// Elements of `list` when it is an array; nothing otherwise.
const nlohmann::json& elements_of(const nlohmann::json& holder, const char* name) {
    // A static empty array, so a missing or non-array list is returned by reference without a
    // copy.
    static const nlohmann::json none = nlohmann::json::array();
    if (!holder.is_object()) return none;
    const auto list = holder.find(name);
    return list != holder.end() && list->is_array() ? *list : none;
}

void add_backup_entries(const ProductServer& server, const std::string& token, nlohmann::json& out) {
    Result<BackupDoc> backup = fetch_backup(server, token);
    // A failed backup read adds nothing and is not reported.
    if (failed(backup)) return;
    for (const nlohmann::json& element : elements_of(std::get<BackupDoc>(backup).value, "designs")) {
        if (element.is_object() && element.contains("design")) out.push_back(entry(element, "name", "mine"));
    }
}

}  // namespace

Result<nlohmann::json> load_my_designs(const ProductServer& server, const std::string& token) {
    nlohmann::json designs = nlohmann::json::array();
    add_backup_entries(server, token, designs);
    Result<ApiReply> gallery = api_request(server, "GET", "/api/me/designs", token);
    // Only a request that gets no reply fails; a non-200 reply whose body has no "items" array
    // adds no gallery entries.
    if (failed(gallery)) return std::get<Failure>(std::move(gallery));
    for (const nlohmann::json& element : elements_of(std::get<ApiReply>(gallery).body, "items")) {
        // Gallery items with a null design are skipped; backup entries with a null design are
        // kept.
        if (element.is_object() && element.contains("design") && !element["design"].is_null())
            designs.push_back(entry(element, "title", "gallery"));
    }
    return designs;
}

}  // namespace vt::account
