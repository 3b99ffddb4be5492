/*
 * Checks is_openable_url against a table: http and https in any letter case, mailto and tel pass,
 * while other schemes, a scheme with nothing after it, a leading space and the empty string are
 * refused.
 */
#include "platform/launcher.h"

#include <gtest/gtest.h>

namespace vt::platform {
namespace {

TEST(OpenableUrl, only_mail_phone_and_web_addresses_leave_the_program) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://vellumtide.com/terms/", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:help@vellumtide.com", true},
        {"tel:+821012345678", true},
        {"file:///etc/passwd", false},
        {"ftp://example.org/file", false},
        {"javascript:alert(1)", false},
        {"vellumtide://app/face.html", false},
        {"https:", false},
        {" https://example.org", false},
        {"", false},
    };
    // Streaming the url into the failure message names the case that went wrong.
    for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.allowed) << c.url;
}

}  // namespace
}  // namespace vt::platform
