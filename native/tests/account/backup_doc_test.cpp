/*
 * Tests two helpers for the backup document. repaired_backup turns whatever the server returned
 * into a usable document while keeping members that are already usable. api_error_text reduces a
 * server reply to one short error string. Each test runs a table of cases and prints the input of
 * any case that fails.
 */
#include <gtest/gtest.h>

#include "account/api_client.h"
#include "account/backup.h"

namespace vt::account {
namespace {

using nlohmann::json;

// Anything that is not an object becomes the fresh document. Members of the right type are kept
// even when their values are unusual, such as a string version "2" or an unknown "extra". A
// storage array becomes an object and a designs object becomes an array. A present null format
// stays null, but a missing version is added as 1.
TEST(BackupDocument, RepairKeepsWhatOthersWroteAndFillsTheRest) {
    const json fresh = {
        {"designs", json::array()}, {"format", "vellumtide"}, {"storage", json::object()}, {"version", 1}};
    struct Case {
        json document;
        json repaired;
    };
    const std::vector<Case> cases = {
        {nullptr, fresh},
        {json::array(), fresh},
        {"text", fresh},
        {json::object(), fresh},
        {{{"format", "web"},
          {"version", "2"},
          {"extra", {1, 2}},
          {"designs", {{{"id", 1}}}},
          {"storage", {{"web-app", {{"k", 1}}}}}},
         {{"format", "web"},
          {"version", "2"},
          {"extra", {1, 2}},
          {"designs", {{{"id", 1}}}},
          {"storage", {{"web-app", {{"k", 1}}}}}}},
        {{{"storage", json::array({1})}, {"designs", json::object()}, {"format", nullptr}},
         {{"storage", json::object()}, {"designs", json::array()}, {"format", nullptr}, {"version", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(repaired_backup(c.document), c.repaired) << c.document.dump();
}

// The "error" member is used only when it is a string, even an empty one and even on a 200. Any
// other case gives "http_" followed by the status, e.g. 404 gives "http_404".
TEST(ApiErrorText, TheServersErrorStringElseTheStatus) {
    struct Case {
        std::uint16_t status;
        json body;
        std::string text;
    };
    const std::vector<Case> cases = {
        {400, {{"error", "bad_code"}}, "bad_code"},
        {400, {{"error", ""}}, ""},
        {400, {{"error", 5}}, "http_400"},
        {500, nullptr, "http_500"},
        {404, json::array({"error"}), "http_404"},
        {401, {{"message", "no"}}, "http_401"},
        {200, {{"error", "even_on_200"}}, "even_on_200"},
    };
    for (const Case& c : cases) {
        ApiReply reply;
        reply.status = c.status;
        reply.body = c.body;
        EXPECT_EQ(api_error_text(reply), c.text) << c.body.dump();
    }
}

}  // namespace
}  // namespace vt::account
