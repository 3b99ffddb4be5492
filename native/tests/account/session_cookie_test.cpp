/*
 * Tests how a session token is taken from Set-Cookie header values and when a token may be sent
 * back in a Cookie header.
 */
#include "account/session_cookie.h"

#include <gtest/gtest.h>

namespace vt::account {
namespace {

// The name must be exactly "vt_user", matching case, at the start once surrounding spaces are
// trimmed. The value ends at the first ';' and keeps inner spaces, e.g. "a b ". An empty value is
// still a token. A header whose value holds non-ASCII bytes or DEL is passed over for a later one.
// "a\x01" alone gives nothing, while a tab is allowed.
TEST(SessionCookie, TheFirstQualifyingHeaderGivesTheToken) {
    struct Case {
        std::vector<std::string> headers;
        std::optional<std::string> token;
    };
    const std::vector<Case> cases = {
        {{"vt_user=abc; Path=/; HttpOnly"}, "abc"},
        {{"vt_user=abc"}, "abc"},
        {{"  vt_user=abc  "}, "abc"},
        {{"vt_user=; Path=/"}, ""},
        {{"vt_user="}, ""},
        {{"VT_USER=abc"}, std::nullopt},
        {{"Vt_user=abc", "vt_user=second"}, "second"},
        {{"other=1", "vt_user=second"}, "second"},
        {{"vt_user=first", "vt_user=second"}, "first"},
        {{"vt_user=\xC3\xA9t\xC3\xA9", "vt_user=plain"}, "plain"},
        {{"vt_user=a\x7F", "vt_user=b"}, "b"},
        {{"vt_user=a\x01"}, std::nullopt},
        {{"vt_user=a\tb"}, "a\tb"},
        {{"vt_user=a b ; x"}, "a b "},
        {{"xvt_user=abc"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(session_token_from(c.headers), c.token) << ::testing::PrintToString(c.headers);
    }
}

// CR, LF, DEL and NUL are refused, while tab and the empty token pass. The NUL case is built with
// an explicit length of 3 because a C string would end at the NUL.
TEST(SessionCookie, OnlyTokensWithoutControlCharactersGoIntoAHeader) {
    EXPECT_TRUE(token_fits_header("abc.DEF-123_~"));
    EXPECT_TRUE(token_fits_header(""));
    EXPECT_TRUE(token_fits_header("a\tb"));
    for (const char* bad : {"a\r\nX-Evil: 1", "a\nb", "a\rb", "a\x7F"})
        EXPECT_FALSE(token_fits_header(bad)) << bad;
    EXPECT_FALSE(token_fits_header(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace vt::account
