/*
 * Checks parse_accelerator on the shortcut texts the main window may record: modifiers joined by +
 * in any case with spaces trimmed, CommandOrControl and ctrl read as Control, and exactly one key
 * turned into a key name. Texts with no key, an empty part, two keys, an unknown modifier, a key
 * of several letters, F0, F25, F123 or a non-ASCII letter give no accelerator.
 */
#include "shell/accelerator.h"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using platform::Accelerator;

TEST(Accelerator, ReadsEveryTextTheMainWindowRecords) {
    struct Case {
        const char* text;
        Accelerator expected;
    };
    // Letters come out lowercase, named keys keep their case, Space becomes space, and PageUp and
    // PageDown become Prior and Next.
    const std::vector<Case> cases = {
        {"CommandOrControl+Alt+C", {platform::kControl | platform::kAlt, "c"}},
        {"Control+Shift+F12", {platform::kControl | platform::kShift, "F12"}},
        {"Alt+0", {platform::kAlt, "0"}},
        {"F5", {0, "F5"}},
        {"CommandOrControl+Up", {platform::kControl, "Up"}},
        {"Shift+Space", {platform::kShift, "space"}},
        {"Control+PageUp", {platform::kControl, "Prior"}},
        {"Control+PageDown", {platform::kControl, "Next"}},
        {"Alt+Home", {platform::kAlt, "Home"}},
        {"Alt+End", {platform::kAlt, "End"}},
        {"Alt+Insert", {platform::kAlt, "Insert"}},
        {" ctrl + alt + x ", {platform::kControl | platform::kAlt, "x"}},  // parts trimmed, any case
        {"Super+Left", {platform::kSuper, "Left"}},
    };
    for (const Case& c : cases) {
        std::optional<Accelerator> read = parse_accelerator(c.text);
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(Accelerator, RefusesTextsThatAreNoShortcut) {
    // Ctrl++C is refused as well, so + itself cannot be the key.
    for (const char* text : {"", "CommandOrControl+Alt", "Control+", "+C", "Ctrl++C", "Ctrl+Alt+CC",
                             "Ctrl+A+B", "Hyper+C", "F0", "F25", "Ctrl+F123", "Ctrl+Ä"}) {
        EXPECT_FALSE(parse_accelerator(text)) << text;
    }
}

}  // namespace
}  // namespace vt::shell
