/*
 * Tests the writers: write_settings_pretty gives the file text, write_settings_json gives that
 * text without whitespace, write_settings_value gives a json value with every object ordered by
 * key, and write_account_json gives one compact line. rich_settings supplies a value that touches
 * every kind of member, and squeeze lets the pretty and compact forms be compared. Every form is
 * read back to prove the round trip. Bytes that are not UTF-8 come back as replacement characters,
 * and json_float and json_quote fix the spelling of numbers and strings.
 */
#include "state/json_write.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/utf8.h"
#include "state/json_read.h"

namespace vt {
namespace {

std::string fixture(const char* name) {
    // Binary mode keeps the fixture's bytes as stored, which the exact comparison depends on.
    std::ifstream in(std::string(VT_TEST_DATA) + "/fixtures/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value that exercises every kind of member.
Settings rich_settings() {
    Settings s;
    s.general.lang = "ko";
    s.general.theme = "dark";
    s.look.face = "d:zABC-_";
    s.look.tz = "America/New_York";
    // In byte order DP-10 sorts before DP-2, the reverse of numeric order, so the order of keys in
    // the output is visible.
    s.layout.monitors["DP-2"] = MonitorCfg{"clock", false, Look{"nixie", "N", false, true, false, ""}};
    s.layout.monitors["DP-10"] = MonitorCfg{"wallpaper", true, Look{}};
    s.mini.on = true;
    s.mini.opacity = 0.35;
    s.mini.x = -40;
    s.mini.y = 0;
    s.mini.w = 340;
    s.schedule.days = {true, false};
    // The label holds a quote, a newline, a control byte and a non-ASCII character, and the id is
    // UINT64_MAX, the edge of the u64 range.
    s.alarms.push_back(Alarm{UINT64_MAX, 6, 30, "Wake \"up\"\n\x01 ⏰", false, {}});
    s.alarms.push_back(Alarm{1734000000000, 23, 59, "", true, std::vector<bool>(7, false)});
    s.timers.pomo_work = 50;
    s.synced = INT64_MIN;
    s.changed = 1734000000123;
    return s;
}

// Whitespace outside strings removed.
std::string squeeze(const std::string& text) {
    std::string out;
    bool in_string = false, escaped = false;
    for (char c : text) {
        if (in_string) {
            // Trace "a\"b": the backslash sets escaped, the next quote keeps in_string true and
            // clears escaped, and the final quote ends the string.
            in_string = escaped || c != '"';
            escaped = !escaped && c == '\\';
        } else if (c == '"') {
            in_string = true;
        } else if (c == ' ' || c == '\n') {
            // Only spaces and newlines are dropped, and only outside strings.
            continue;
        }
        out += c;
    }
    return out;
}

TEST(SettingsWriter, default_file_text_is_exact) {
    EXPECT_EQ(write_settings_pretty(default_settings()), fixture("default_settings.json"));
}

TEST(SettingsWriter, pretty_layout_of_lists_maps_and_optionals) {
    const std::string text = write_settings_pretty(rich_settings());
    // Monitor keys in byte order: "DP-10" before "DP-2"; entries at six spaces, their looks at ten.
    EXPECT_NE(text.find("    \"monitors\": {\n      \"DP-10\": {\n        \"mode\": \"wallpaper\",\n        "
                        "\"same\": true,\n"
                        "        \"look\": {\n          \"face\": \"flip\","),
              std::string::npos)
        << text;
    EXPECT_LT(text.find("\"DP-10\""), text.find("\"DP-2\""));
    EXPECT_NE(
        text.find(
            "\"opacity\": 0.35,\n    \"x\": -40,\n    \"y\": 0,\n    \"w\": 340,\n    \"h\": null\n  },"),
        std::string::npos);
    // UINT64_MAX is written as its exact unsigned digits.
    EXPECT_NE(text.find("  \"alarms\": [\n    {\n      \"id\": 18446744073709551615,\n      \"h\": 6,"),
              std::string::npos);
    EXPECT_NE(text.find("      \"label\": \"Wake \\\"up\\\"\\n\\u0001 ⏰\",\n      \"on\": false,\n      "
                        "\"days\": []\n    },"),
              std::string::npos);
    // A non-empty days list puts each element on its own line, while the empty one stays [].
    EXPECT_NE(text.find("      \"days\": [\n        false,\n        false,\n        false,\n        false,\n "
                        "       false,\n"
                        "        false,\n        false\n      ]\n    }\n  ],"),
              std::string::npos);
    EXPECT_NE(text.find("  \"synced\": -9223372036854775808,\n  \"changed\": 1734000000123\n}"),
              std::string::npos);
    EXPECT_EQ(text.back(), '}');
}

TEST(SettingsWriter, compact_form_is_the_file_text_without_whitespace) {
    for (const Settings& s : {default_settings(), rich_settings()}) {
        EXPECT_EQ(write_settings_json(s), squeeze(write_settings_pretty(s)));
    }
    // The compact form begins with general and autostart, so the file text follows declaration
    // order, not key order.
    EXPECT_EQ(write_settings_json(default_settings()).substr(0, 35),
              R"({"general":{"autostart":false,"star)");
}

TEST(SettingsWriter, value_form_orders_every_object_by_key) {
    const nlohmann::json value = write_settings_value(rich_settings());
    // The value form sorts keys, so alarms comes first. In general, auto_update sorts before
    // autostart because '_' is below 't'.
    EXPECT_EQ(value.dump().substr(0, 12), R"({"alarms":[{)");
    std::vector<std::string> top;
    for (const auto& [key, member] : value.items()) top.push_back(key);
    EXPECT_EQ(
        top, (std::vector<std::string>{"alarms", "changed", "fullscreen", "general", "layout", "look", "mini",
                                       "saver", "schedule", "shortcuts", "synced", "timers", "widgets"}));
    EXPECT_EQ(value["general"].begin().key(), "auto_update");
    EXPECT_TRUE(value["alarms"][0]["id"].is_number_unsigned());
    EXPECT_EQ(value["alarms"][0]["id"].get<std::uint64_t>(), UINT64_MAX);
    EXPECT_TRUE(value["mini"]["h"].is_null());
    EXPECT_EQ(value["widgets"], write_widgets_body(rich_settings().widgets));
    EXPECT_EQ(
        write_widgets_body(Widgets{}).dump(),
        R"({"battery":true,"corner":"bl","cpu":true,"media":false,"mem":true,"net":true,"scope":"clock","sys":false,"temp":false})");

    // A NaN opacity is written as null in both the value and the pretty form.
    Settings not_finite;
    not_finite.mini.opacity = std::nan("");
    EXPECT_TRUE(write_settings_value(not_finite)["mini"]["opacity"].is_null());
    EXPECT_NE(write_settings_pretty(not_finite).find("\"opacity\": null,"), std::string::npos);

    // The helpers add members to an existing object, and its dump sorts them, so days comes before
    // id.
    nlohmann::json ring = nlohmann::json::object();
    write_alarm_id_value(ring, 42);
    write_days_value(ring, {true, false});
    EXPECT_EQ(ring.dump(), R"({"days":[true,false],"id":42})");
}

TEST(SettingsWriter, every_form_reads_back_equal) {
    for (const Settings& s : {default_settings(), rich_settings()}) {
        const auto from_pretty = read_settings_json(write_settings_pretty(s));
        ASSERT_TRUE(from_pretty.ok()) << from_pretty.message();
        EXPECT_EQ(from_pretty.value(), s);
        EXPECT_EQ(read_settings_json(write_settings_json(s)).value(), s);
        EXPECT_EQ(read_settings_value(write_settings_value(s)).value(), s);
        EXPECT_EQ(read_settings_arg(nlohmann::json::parse(write_settings_value(s).dump())).value(), s);
    }
}

// Text that reached the settings from outside (a monitor's name, a label) unchecked must never make
// a file or a reply that cannot be read back: each form carries the replaced text.
TEST(SettingsWriter, text_that_is_not_utf8_is_written_with_replacement_characters) {
    const std::string R = "\xEF\xBF\xBD";
    Settings s = rich_settings();
    s.layout.monitors["caf\xE9"] = MonitorCfg{};
    s.alarms[0].label = std::string("\xFF\xFE") + "abc";
    s.look.name = "--autostart\xC3";
    Settings expected = s;
    expected.layout.monitors.erase("caf\xE9");
    expected.layout.monitors["caf" + R] = MonitorCfg{};
    expected.alarms[0].label = R + R + "abc";
    expected.look.name = "--autostart" + R;

    EXPECT_EQ(read_settings_json(write_settings_pretty(s)).value(), expected);
    EXPECT_EQ(read_settings_json(write_settings_json(s)).value(), expected);
    EXPECT_EQ(read_settings_arg(nlohmann::json::parse(platform::dump_text(write_settings_value(s)))).value(),
              expected);
    // As the expected values show, \xC0\xAF becomes two replacement characters and a lone trailing
    // \xC3 becomes one.
    EXPECT_EQ(read_account_json(write_account_json(Account{"t\x80", "e", "\xC0\xAF"})).value(),
              (Account{"t" + R, "e", R + R}));
}

TEST(JsonText, floats_take_the_shortest_round_trip_form) {
    struct Case {
        double value;
        const char* text;
    };
    // Integral values keep .0. Plain notation is used from 0.00001 up to 1e15, and exponent
    // notation outside that, with no padding (1e-6). Infinity and NaN become null.
    const Case cases[] = {
        {1, "1.0"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {0.35, "0.35"},
        {0.3, "0.3"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {0.00001, "0.00001"},
        {1e-6, "1e-6"},
        {1e-7, "1e-7"},
        {-2.5e-7, "-2.5e-7"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {INFINITY, "null"},
        {NAN, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_float(c.value), c.text) << c.text;
}

TEST(JsonText, strings_escape_quotes_backslashes_and_control_characters_only) {
    EXPECT_EQ(json_quote("a\"b\\c\b\f\n\r\t\x01\x1f\x7f ⏰"),
              "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f\x7f ⏰\"");
}

TEST(AccountWriter, writes_one_compact_line) {
    // Fields are written in the order token, email, nick, with nick written as null when absent
    // and non-ASCII text kept as is.
    EXPECT_EQ(write_account_json(Account{"tok\"en", "a@b.c", std::nullopt}),
              R"({"token":"tok\"en","email":"a@b.c","nick":null})");
    EXPECT_EQ(write_account_json(Account{"t", "e", "김"}), R"({"token":"t","email":"e","nick":"김"})");
}

}  // namespace
}  // namespace vt
