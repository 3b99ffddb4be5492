/*
 * Tests that the bounded JSON parser refuses text nested beyond 128 levels, giving an error and a
 * null value. Text within the bound parses to the same value the library parser gives.
 */
#include "platform/bounded_json.h"

#include <gtest/gtest.h>

namespace vt::platform {
namespace {

// Two levels give "[[1]]".
std::string nested_arrays(int levels, const std::string& inside = "1") {
    return std::string(levels, '[') + inside + std::string(levels, ']');
}

// Two levels give {"a":{"a":0}}.
std::string nested_objects(int levels) {
    std::string text;
    for (int i = 0; i < levels; ++i) text += "{\"a\":";
    return text + "0" + std::string(levels, '}');
}

TEST(BoundedJson, nesting_beyond_the_bound_is_refused_before_a_value_exists) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::string too_deep = "nested deeper than 128 levels";
    // The limit holds anywhere in the text, even inside a member no caller reads. In the
    // escaped-quote case the string holds a quote, and the 127 arrays sit inside the outer one for
    // 128 levels in all. In the escaped-backslash case the string ends at its quote, which leaves
    // 129 levels.
    const Case cases[] = {
        {nested_arrays(128), ""},
        {nested_arrays(129), too_deep},
        {nested_objects(128), ""},
        {nested_objects(129), too_deep},
        // Deep in a member nobody reads, far past what a recursive copy survives.
        {R"({"name":"x","args":{"ignored":)" + nested_objects(100000) + "}}", too_deep},
        {nested_arrays(200000), too_deep},
        // Brackets inside strings are text, not nesting; a string ends at its first unescaped quote.
        {"[\"" + std::string(5000, '[') + "\"]", ""},
        {"[\"\\\"[\"," + nested_arrays(127) + "]", ""},
        {"[\"\\\\\"," + nested_arrays(128) + "]", too_deep},
        {"", "not JSON"},
        {"{\"a\":", "not JSON"},
        {"[1] [2]", "not JSON"},
    };
    for (const auto& c : cases) {
        const BoundedJson parsed = parse_bounded_json(c.text);
        EXPECT_EQ(parsed.error, c.error) << c.text.substr(0, 60);
        EXPECT_EQ(parsed.ok(), c.error.empty());
        // A refused parse leaves the value null.
        if (!parsed.ok()) {
            EXPECT_TRUE(parsed.value.is_null());
        }
    }
}

TEST(BoundedJson, a_value_within_the_bound_is_whole) {
    const BoundedJson parsed =
        parse_bounded_json(R"({"op":"invoke","args":{"list":[1,"ü",null,{"b":true}]}})");
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value,
              nlohmann::json::parse(R"({"op":"invoke","args":{"list":[1,"ü",null,{"b":true}]}})"));
    EXPECT_EQ(parse_bounded_json(nested_arrays(128)).value, nlohmann::json::parse(nested_arrays(128)));

    // A long list of objects, as the settings carry their alarms.
    std::string alarms = "[";
    // 20,000 sibling objects are wide, not deep, so they stay within the bound.
    for (int i = 0; i < 20000; ++i)
        alarms += (i ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"days":[true,false]})";
    alarms += "]";
    const BoundedJson many = parse_bounded_json(alarms);
    ASSERT_TRUE(many.ok());
    EXPECT_EQ(many.value, nlohmann::json::parse(alarms));
}

}  // namespace
}  // namespace vt::platform
