/*
 * Checks to_valid_utf8 and dump_text against one shared table of byte strings and their expected
 * valid forms. Each invalid piece becomes one U+FFFD. A byte that starts nothing, or a sequence
 * that is overlong, a surrogate or past U+10FFFF, is replaced byte by byte. A lead byte cut short
 * by the end, or by a byte that cannot continue it, is replaced once, and the next byte is then
 * read afresh. The second test builds the same JSON from raw and from converted text, so dump_text
 * must replace in values, array items and keys exactly as the conversion does.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

namespace vt::platform {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

struct Case {
    const char* what;
    std::string bytes;
    std::string valid;
};

// Strings holding a zero byte are built with an explicit length, since the const char* constructor
// would stop at the first zero.
const Case kCases[] = {
    {"ascii and controls", std::string("a\0b\x7F", 4), std::string("a\0b\x7F", 4)},
    {"two, three and four byte forms", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
     "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"edges of the ranges", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
     "\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
    {"latin-1 file name", "caf\xE9.png", "caf" + R + ".png"},
    {"bytes that start nothing", std::string("\xFF\xFE") + "abc", R + R + "abc"},
    {"lone continuation bytes", "\x80\xBF", R + R},
    {"truncated at the end", "--autostart\xC3", "--autostart" + R},
    {"truncated four byte form at the end", "x\xF0\x9F\x98", "x" + R},
    {"truncated before a plain byte", std::string("\xE2\x82") + "a", R + "a"},
    {"truncated before another sequence", "\xE2\xC3\xA9", R + "\xC3\xA9"},
    {"overlong two byte", "\xC0\x80\xC1\xBF", R + R + R + R},
    {"overlong three byte", "\xE0\x80\xAF", R + R + R},
    {"overlong four byte", "\xF0\x80\x80\xAF", R + R + R + R},
    {"surrogates encoded in UTF-8", "\xED\xA0\x80\xED\xBF\xBF", R + R + R + R + R + R},
    {"past U+10FFFF", "\xF4\x90\x80\x80\xF5\x80", R + R + R + R + R + R},
    {"empty", "", ""},
};

TEST(ValidUtf8, replaces_each_invalid_piece_and_keeps_valid_text) {
    for (const Case& c : kCases) {
        EXPECT_EQ(to_valid_utf8(c.bytes), c.valid) << c.what;
    }
}

// Values and keys come out of dump_text exactly as to_valid_utf8 makes them, so text that was made
// valid on entry and text that reaches JSON raw read the same on the page.
TEST(ValidUtf8, dump_text_replaces_in_values_and_keys_as_the_conversion_does) {
    for (const Case& c : kCases) {
        // The bytes appear as a value, inside an array and as a key, so a replacement missed in
        // any one place shows as a mismatch.
        const nlohmann::json raw = {{"v", c.bytes}, {"list", {c.bytes}}, {c.bytes, 1}};
        const nlohmann::json converted = {{"v", c.valid}, {"list", {c.valid}}, {c.valid, 1}};
        // converted holds only valid text, so its plain dump gives the expected page;
        // nlohmann::json's dump with its default strict handling would throw on the raw text
        // instead.
        EXPECT_EQ(dump_text(raw), converted.dump()) << c.what;
    }
    // With 2 as the second argument the output is laid out with two-space indentation, and the
    // replacement still happens.
    EXPECT_EQ(dump_text({{"a", "\xFF"}}, 2), "{\n  \"a\": \"" + R + "\"\n}");
}

}  // namespace
}  // namespace vt::platform
