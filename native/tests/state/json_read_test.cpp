/*
 * Tests the settings, look and account readers on both kinds of input: a parsed nlohmann::json
 * value (read_settings_arg, read_settings_value, read_look_arg) and raw text (read_settings_json,
 * read_look_json, read_account_json). Each reader returns a result with ok(), value() and
 * message(). The exact wording of failures is fixed, and for text it ends with the line and column
 * where reading stopped. The tests also cover defaults for absent members, unknown keys that are
 * skipped, array forms filled in declaration order, repeated keys, and the full range of each
 * integer kind.
 */
#include "state/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace vt {
namespace {

using nlohmann::json;

// Pairs an input with the exact message its read must fail with.
struct MessageCase {
    const char* input;
    const char* message;
};

// Each input fails as a JSON value (a page command or the backup) with exactly this message.
TEST(SettingsReader, value_errors_name_what_was_found_and_expected) {
    // A number that fits no integer type counts as an invalid value. A non-integer counts as an
    // invalid type. A float is shown with a decimal point: 1e3 appears as `1000.0`. Arrays longer
    // than the type's member list fail by length, so Timers takes at most six elements and
    // Settings thirteen.
    const MessageCase cases[] = {
        {R"({"timers":{"pomo_work":25.0}})", "invalid type: floating point `25.0`, expected u32"},
        {R"({"timers":{"pomo_work":1e3}})", "invalid type: floating point `1000.0`, expected u32"},
        {R"({"timers":{"pomo_work":-1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"timers":{"pomo_work":4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"timers":{"pomo_work":"25"}})", R"(invalid type: string "25", expected u32)"},
        {R"({"timers":{"sound":null}})", "invalid type: null, expected a boolean"},
        {R"({"timers":[30,5,15,4,10,true,1]})", "invalid length 7, expected fewer elements in array"},
        {R"({"timers":7})", "invalid type: integer `7`, expected struct Timers"},
        {R"({"mini":{"w":-40}})", "invalid value: integer `-40`, expected u32"},
        {R"({"mini":{"x":2147483648}})", "invalid value: integer `2147483648`, expected i32"},
        {R"({"mini":{"y":-2147483649}})", "invalid value: integer `-2147483649`, expected i32"},
        {R"({"mini":{"x":1.5}})", "invalid type: floating point `1.5`, expected i32"},
        {R"({"mini":{"opacity":"x"}})", R"(invalid type: string "x", expected f64)"},
        {R"({"mini":{"look":null}})", "invalid type: null, expected struct Look"},
        {R"({"saver":{"look":"flip"}})", R"(invalid type: string "flip", expected struct Look)"},
        {R"({"schedule":{"days":[1,0]}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"schedule":{"days":true}})", "invalid type: boolean `true`, expected a sequence"},
        {R"({"layout":{"monitors":[]}})", "invalid type: sequence, expected a map"},
        {R"({"layout":{"monitors":{"DP-1":5}}})", "invalid type: integer `5`, expected struct MonitorCfg"},
        {R"({"alarms":{}})", "invalid type: map, expected a sequence"},
        {R"({"alarms":[true]})", "invalid type: boolean `true`, expected struct Alarm"},
        {R"({"alarms":[{"id":-1}]})", "invalid value: integer `-1`, expected u64"},
        {R"({"alarms":[{"id":0.5}]})", "invalid type: floating point `0.5`, expected u64"},
        {R"({"synced":1.5})", "invalid type: floating point `1.5`, expected i64"},
        {R"({"changed":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"general":{"lang":5}})", "invalid type: integer `5`, expected a string"},
        {R"({"general":{"autostart":"a\"b\\\n\u0001"}})",
         R"(invalid type: string "a\"b\\\n\u0001", expected a boolean)"},
        {R"("x")", R"(invalid type: string "x", expected struct Settings)"},
        {R"(null)", "invalid type: null, expected struct Settings"},
        {R"([{},{},{},{},{},{},{},{},{},[],{},0,0,0])",
         "invalid length 14, expected fewer elements in array"},
        // A value visits its keys in byte order: general is met before timers.
        {R"({"timers":{"pomo_work":-1},"general":{"lang":1}})",
         "invalid type: integer `1`, expected a string"},
    };
    for (const auto& c : cases) {
        const auto read = read_settings_arg(json::parse(c.input));
        ASSERT_FALSE(read.ok()) << c.input;
        EXPECT_EQ(read.message(), c.message) << c.input;
        // read_settings_value must fail with the same message as read_settings_arg on every case.
        EXPECT_EQ(read_settings_value(json::parse(c.input)).message(), c.message) << c.input;
    }
}

// The same faults in "settings.json" text, with the place where the reader stopped.
TEST(SettingsReader, text_errors_carry_line_and_column) {
    // The column is the last byte consumed. In the first case, `{"timers":{"pomo_work":` fills 23
    // columns and 25.0 runs from 24 to 27, so the column is 27. Text -0 is a float (`-0.0`) and
    // fails as u32 even though it equals zero. 18446744073709551616 is one past the u64 maximum,
    // so it is read as a float. A seventh Timers element is reported as trailing characters at its
    // own column, 30. An empty input reports column 0.
    const MessageCase cases[] = {
        {R"({"timers":{"pomo_work":25.0}})",
         "invalid type: floating point `25.0`, expected u32 at line 1 column 27"},
        {R"({"timers":{"pomo_work":-0}})",
         "invalid type: floating point `-0.0`, expected u32 at line 1 column 25"},
        {R"({"alarms":[{"id":18446744073709551616}]})",
         "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column 37"},
        {R"({"alarms":[{"id":18446744073709551615,"h":-1}]})",
         "invalid value: integer `-1`, expected u32 at line 1 column 44"},
        {"{\"general\": {},\n \"general\": {}}", "duplicate field `general` at line 2 column 10"},
        {R"({"timers":{"sound":true,"sound":false}})", "duplicate field `sound` at line 1 column 31"},
        {R"({"timers":[30,5,15,4,10,true,1]})", "trailing characters at line 1 column 30"},
        {R"({"timers":[30,]})", "trailing comma at line 1 column 15"},
        {R"({"timers":{"sound":true,}})", "trailing comma at line 1 column 25"},
        {R"([{},{},{},{},{},{},{},{},{},[],{},0,0,0])", "trailing characters at line 1 column 39"},
        {"{}\n x", "trailing characters at line 2 column 2"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {R"({"general":{"lang":"ko")", "EOF while parsing an object at line 1 column 23"},
        {R"({"unknown":[1,{"a":tru}]})", "expected ident at line 1 column 23"},
        {R"({"unknown":01})", "invalid number at line 1 column 13"},
        {R"({"unknown":1e400})", "number out of range at line 1 column 16"},
        {R"({"unknown":"\ud800"})", "lone leading surrogate in hex escape at line 1 column 18"},
        {"{\"general\":{\"lang\":\"a\x01\"}}",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
        {"{\"general\":{\"lang\":\"\xC3\x28\"}}", "invalid UTF-8 at line 1 column 21"},
        {R"({"look":{"face":"flip"} "mini":{}})", "expected `,` or `}` at line 1 column 25"},
        {R"({"unknown": 1, "schedule": {"days": [true false]}})", "expected `,` or `]` at line 1 column 43"},
        {R"({"look": null})", "invalid type: null, expected struct Look at line 1 column 13"},
        // Text is visited in text order: timers stands first.
        {R"({"timers":{"pomo_work":-1},"general":{"lang":1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 25"},
    };
    for (const auto& c : cases) {
        const auto read = read_settings_json(c.input);
        ASSERT_FALSE(read.ok()) << c.input;
        EXPECT_EQ(read.message(), c.message) << c.input;
    }
}

// Values under unknown keys are skipped but still parsed, and an unknown key may repeat, unlike a
// known field. Column 135 is the 128th '[' after the seven bytes of {"zzz":, which together with
// the outer object makes the 129th level.
TEST(SettingsReader, skipped_values_must_still_be_json_and_not_too_deep) {
    EXPECT_TRUE(read_settings_json(R"({"zzz":[1,{"a":[null,"x",-2.5e-3]}],"zzz":{}})").ok());
    const std::string deep = "{\"zzz\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(read_settings_json(deep).message(), "recursion limit exceeded at line 1 column 135");
}

// Keys are matched case-sensitively, so LANG and Lang are skipped. Null for x gives none, and
// opacity 1 equals the default. An alarm written as [5] sets only its first member, id, while
// "days":[] gives an empty list, not the default.
TEST(SettingsReader, absent_members_take_the_section_default_and_unknown_keys_are_skipped) {
    const char* text = R"({"general":{"lang":"ko","LANG":"en","Lang":"en","extra":{"deep":[1,2]}},
                           "mini":{"look":{"face":"lcd"},"x":null,"y":-40,"opacity":1},
                           "alarms":[{},[5],{"days":[]},{"days":[true,false]}],
                           "whatever":[1,2,3]})";
    const auto read = read_settings_json(text);
    ASSERT_TRUE(read.ok()) << read.message();
    Settings expected;
    expected.general.lang = "ko";
    expected.mini.look.face = "lcd";
    expected.mini.y = -40;
    Alarm with_id;
    with_id.id = 5;
    Alarm one_shot;
    one_shot.days = {};
    Alarm two_days;
    two_days.days = {true, false};
    expected.alarms = {Alarm{}, with_id, one_shot, two_days};
    EXPECT_EQ(read.value(), expected);
    // An empty alarm object takes every Alarm default, and the default hour is 7.
    EXPECT_EQ(read.value().alarms[0].h, 7u);
    // The value reader must agree with the text reader on the same input.
    EXPECT_EQ(read_settings_arg(json::parse(text)).value(), expected);
}

// Element i sets the i-th declared member. The longer form passes only if its last five values
// equal Timers' defaults.
TEST(SettingsReader, array_forms_fill_members_in_declaration_order) {
    for (const char* text : {R"({"timers":[30]})", R"({"timers":[30,5,15,4,10,true]})"}) {
        const auto read = read_settings_json(text);
        ASSERT_TRUE(read.ok()) << read.message();
        Timers expected;
        expected.pomo_work = 30;
        EXPECT_EQ(read.value().timers, expected);
    }
    // Optional members: null gives none, a missing element keeps the default.
    const auto mini = read_settings_arg(json::parse(R"({"mini":[true,false,{},true,0.5,null,-40]})"));
    ASSERT_TRUE(mini.ok()) << mini.message();
    EXPECT_TRUE(mini.value().mini.on);
    EXPECT_FALSE(mini.value().mini.same);
    EXPECT_EQ(mini.value().mini.opacity, 0.5);
    // The fourth element, true, sets whichever member is declared there. The sixth element, null,
    // then gives x none.
    EXPECT_EQ(mini.value().mini.x, std::nullopt);
    EXPECT_EQ(mini.value().mini.y, -40);
    // w comes after the seven given elements, so it keeps its default, none.
    EXPECT_EQ(mini.value().mini.w, std::nullopt);

    // A whole Settings array of all thirteen members, and one of two.
    const auto whole = read_settings_json(R"([{"lang":"en"},["lcd"],{},{},{},{},{},{},{},[[9]],{},7,8])");
    ASSERT_TRUE(whole.ok()) << whole.message();
    EXPECT_EQ(whole.value().general.lang, "en");
    EXPECT_EQ(whole.value().look.face, "lcd");
    // Element ten, [[9]], is an alarm list holding one alarm in array form whose first member, id,
    // is 9. Elements twelve and thirteen are synced and changed.
    ASSERT_EQ(whole.value().alarms.size(), 1u);
    EXPECT_EQ(whole.value().alarms[0].id, 9u);
    EXPECT_EQ(whole.value().synced, 7);
    EXPECT_EQ(whole.value().changed, 8);
    // [true] sets general's first member, autostart, and ["face" object] fills look by key, so
    // nothing else differs from the defaults.
    const auto two = read_settings_arg(json::parse(R"([[true],{"face":"dots"}])"));
    ASSERT_TRUE(two.ok());
    Settings expected;
    expected.general.autostart = true;
    expected.look.face = "dots";
    EXPECT_EQ(two.value(), expected);
}

TEST(SettingsReader, empty_containers_give_the_defaults) {
    for (const char* text : {"{}", "[]", " \r\n\t{ }\n"}) {
        const auto read = read_settings_json(text);
        ASSERT_TRUE(read.ok()) << text;
        EXPECT_EQ(read.value(), default_settings());
    }
}

// Inside monitors a repeated key is not an error: the later DP-1 replaces the earlier one whole.
// HDMI-1 in array form sets mode.
TEST(SettingsReader, repeated_monitor_key_in_text_keeps_the_later_entry) {
    const auto read = read_settings_json(
        R"({"layout":{"monitors":{"DP-1":{"mode":"clock"},"HDMI-1":["wallpaper"],"DP-1":{"mode":"wallpaper","same":false}}}})");
    ASSERT_TRUE(read.ok()) << read.message();
    const auto& monitors = read.value().layout.monitors;
    ASSERT_EQ(monitors.size(), 2u);
    EXPECT_EQ(monitors.at("DP-1").mode, "wallpaper");
    EXPECT_FALSE(monitors.at("DP-1").same);
    EXPECT_EQ(monitors.at("HDMI-1").mode, "wallpaper");
}

// Each integer member accepts the full range of its type, edge to edge, and the double opacity
// accepts the integer literal -12.
TEST(SettingsReader, numbers_keep_their_kind_and_range) {
    const auto read = read_settings_json(
        R"({"alarms":[{"id":18446744073709551615,"h":4294967295}],"synced":-9223372036854775808,
            "changed":9223372036854775807,"mini":{"opacity":-12,"x":-2147483648,"w":4294967295}})");
    ASSERT_TRUE(read.ok()) << read.message();
    EXPECT_EQ(read.value().alarms[0].id, UINT64_MAX);
    EXPECT_EQ(read.value().alarms[0].h, UINT32_MAX);
    EXPECT_EQ(read.value().synced, INT64_MIN);
    EXPECT_EQ(read.value().changed, INT64_MAX);
    EXPECT_EQ(read.value().mini.opacity, -12.0);
    EXPECT_EQ(read.value().mini.x, INT32_MIN);
    EXPECT_EQ(read.value().mini.w, UINT32_MAX);
    // The smallest subnormal double is kept exactly. 1e-400 under an unknown key underflows
    // without error, while 1e400 is out of range.
    const auto tiny = read_settings_json(R"({"mini":{"opacity":5e-324},"zzz":1e-400})");
    ASSERT_TRUE(tiny.ok()) << tiny.message();
    EXPECT_EQ(tiny.value().mini.opacity, 5e-324);
}

TEST(LookReader, reads_a_look_alone) {
    const auto look = read_look_arg(json::parse(R"({"face":"d:jabc","tz":"Asia/Seoul"})"));
    ASSERT_TRUE(look.ok());
    EXPECT_EQ(look.value().face, "d:jabc");
    EXPECT_EQ(look.value().tz, "Asia/Seoul");
    // h24 is absent here, so it takes its default, true.
    EXPECT_TRUE(look.value().h24);
    EXPECT_EQ(read_look_arg(json(3)).message(), "invalid type: integer `3`, expected struct Look");
    // In array form the third element is h24.
    EXPECT_EQ(read_look_json(R"(["lcd","Mine",false])").value().h24, false);
}

TEST(AccountReader, reads_the_account_file_forms) {
    struct Case {
        const char* text;
        std::optional<Account> expected;  // none: rejected
    };
    // Token and email default to empty strings and nick to none. Null and extra keys are accepted.
    // A wrong type, a repeated field, a fourth array element, trailing text or an empty input
    // rejects the account.
    const Case cases[] = {
        {R"({"token":"t","email":"a@b.c","nick":"kim"})", Account{"t", "a@b.c", "kim"}},
        {R"({"nick":null,"email":"a@b.c","token":"t","other":[1]})", Account{"t", "a@b.c", std::nullopt}},
        {R"({"token":"t","email":"a@b.c"})", Account{"t", "a@b.c", std::nullopt}},
        {R"({"email":"a@b.c"})", Account{"", "a@b.c", std::nullopt}},
        {R"(["t","a@b.c","kim"])", Account{"t", "a@b.c", "kim"}},
        {R"(["t"])", Account{"t", "", std::nullopt}},
        {R"({"token":1,"email":"a"})", std::nullopt},
        {R"({"token":"a","token":"b"})", std::nullopt},
        {R"({"token":"t","email":"e","nick":5})", std::nullopt},
        {R"(["t","e",null,4])", std::nullopt},
        {R"({"token":"t"} x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = read_account_json(c.text);
        EXPECT_EQ(read.ok(), c.expected.has_value()) << c.text;
        if (read.ok() && c.expected) {
            EXPECT_EQ(read.value(), *c.expected) << c.text;
        }
    }
    // The account text reader reports its type and position the same way the settings reader does.
    EXPECT_EQ(read_account_json("5").message(),
              "invalid type: integer `5`, expected struct Account at line 1 column 1");
}

}  // namespace
}  // namespace vt
