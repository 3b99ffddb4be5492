#include "update/version_order.h"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

TEST(VersionOrder, OnlyAHigherVersionIsOffered) {
    struct Case {
        const char* offered;
        const char* running;
        bool offered_as_update;
    };
    const Case cases[] = {
        {"0.1.0", "0.1.0", false},         // equal
        {"0.0.9", "0.1.0", false},         // lower patch … and lower minor
        {"0.0.99", "0.1.0", false},        //
        {"0.1.1", "0.1.0", true},          // patch
        {"0.2.0", "0.1.9", true},          // minor beats patch
        {"1.0.0", "0.99.99", true},        // major beats minor
        {"0.2.0-beta.1", "0.1.0", true},   // a pre-release of a higher minor
        {"0.1.0-beta.1", "0.1.0", false},  // a pre-release of the running version
        {"0.1.0", "0.1.0-rc.1", true},     // the release after its pre-release
        {"0.1.0-rc.2", "0.1.0-rc.1", true},
        {"0.1.0-rc.10", "0.1.0-rc.9", true},   // numeric identifiers compare as numbers
        {"0.1.0-rc", "0.1.0-9", true},         // words rank above numbers
        {"0.1.0-rc.1.1", "0.1.0-rc.1", true},  // a longer list above its prefix
        {"0.1.0+2", "0.1.0+1", true},          // build metadata breaks a tie, last
        {"0.1.0+1", "0.1.0", true},            // none ranks below any
        {"0.1.0", "0.1.0+1", false},
        {"0.1.1+1", "0.1.0+9", true},
        {"10.0.0", "9.0.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " over " + c.running);
        const auto offered = parse_version(c.offered);
        const auto running = parse_version(c.running);
        ASSERT_TRUE(offered && running);
        EXPECT_EQ(is_newer(*offered, *running), c.offered_as_update);
        if (c.offered_as_update) {
            EXPECT_FALSE(is_newer(*running, *offered));
        }
    }
}

TEST(VersionOrder, ReadsSemanticVersionsAndRefusesTheRest) {
    const auto full = parse_version("1.22.333-beta.2+build.7");
    ASSERT_TRUE(full);
    EXPECT_EQ(bundle::to_string(*full), "1.22.333-beta.2+build.7");
    EXPECT_EQ(full->minor, 22u);
    EXPECT_EQ(full->pre, "beta.2");
    for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.3-", "1.2.3-01", "1.2.3+",
                            "1.2.3-a..b", "1.2.x", " 1.2.3", "1.2.3-ä", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parse_version(bad)) << bad;
    }
}

}  // namespace
}  // namespace vt::update
