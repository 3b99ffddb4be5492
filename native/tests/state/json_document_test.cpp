/*
 * Checks read_json_document, which turns text into a json value or gives none, and
 * read_settings_json_at, which follows a key path through nested objects and reads the settings it
 * finds there. Its own rules show where it departs from a plain parse: the last of a repeated key
 * is kept, and -0 stays a float. A byte-order mark, bad UTF-8, numbers out of range and nesting
 * deeper than 128 levels are all refused.
 */
#include "state/json_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "state/json_read.h"

namespace vt {
namespace {

using nlohmann::json;

TEST(JsonDocument, ReadsByTheFilesRulesNotTheLibrarys) {
    struct Case {
        std::string text;
        std::optional<json> expected;
    };
    const std::vector<Case> cases = {
        {R"({"b": [1, -2, 2.5, "x", null, true], "a": {}})",
         json{{"a", json::object()}, {"b", {1u, -2, 2.5, "x", nullptr, true}}}},
        {R"({"k": 1, "k": 2})", json{{"k", 2u}}},  // the last of a repeated key
        {"\xEF\xBB\xBF{}", std::nullopt},          // a byte-order mark
        {"", std::nullopt},
        {"{} x", std::nullopt},
        {"\"\xC3\x28\"", std::nullopt},  // not UTF-8
        {"1e400", std::nullopt},
        {std::string(129, '[') + std::string(129, ']'), std::nullopt},  // nested too deep
    };
    for (const Case& c : cases) EXPECT_EQ(read_json_document(c.text), c.expected) << c.text;

    // Read as the integer 0, -0 would lose its sign, so it must come back as a float with the sign
    // bit set.
    const json negative_zero = read_json_document("-0").value();
    ASSERT_TRUE(negative_zero.is_number_float());
    EXPECT_TRUE(std::signbit(negative_zero.get<double>()));
    EXPECT_TRUE(read_json_document(std::string(128, '[') + std::string(128, ']')).has_value());
}

TEST(JsonDocument, SettingsAtAPathAreReadFromTheText) {
    const std::vector<std::string> path = {"storage", "vellumtide-desktop"};
    auto at = [&](const std::string& text) { return read_settings_json_at(text, path); };

    auto found = at(R"({"x": [1], "storage": {"other": 1, "vellumtide-desktop": {"changed": 7}}})");
    ASSERT_TRUE(found && found->ok());
    EXPECT_EQ(found->value().changed, 7);

    // If the last key is absent, or something on the path is not an object, the result is none
    // rather than an error.
    EXPECT_FALSE(at(R"({"storage": {"other": {}}})"));
    EXPECT_FALSE(at(R"({"storage": []})"));
    EXPECT_FALSE(at(R"([])"));
    EXPECT_FALSE(at(R"({"storage": {"vellumtide-desktop": {}}, "storage": 1})"));  // the last one decides

    // Once the path reaches a value, any fault inside it gives a result that exists but is not ok.
    for (const char* unreadable : {R"({"storage": {"vellumtide-desktop": {"changed": 1, "changed": 2}}})",
                                   R"({"storage": {"vellumtide-desktop": {"timers": {"pomo_work": -0}}}})",
                                   R"({"storage": {"vellumtide-desktop": "x"}})"}) {
        auto read = at(unreadable);
        ASSERT_TRUE(read) << unreadable;
        EXPECT_FALSE(read->ok()) << unreadable;
    }
}

}  // namespace
}  // namespace vt
