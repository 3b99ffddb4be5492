/*
 * Tests choose_proxy, which reads proxy variables through a lookup function and returns the proxy
 * URL and the no_proxy list to use. An empty string means none.
 */
#include "account/proxy_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace vt::account {
namespace {

TEST(ProxyChoice, TheFirstValidVariableInOrderWins) {
    struct Case {
        std::map<std::string, std::string> env;
        ProxyChoice expected;
    };
    const std::vector<Case> cases = {
        {{}, {"", ""}},
        {{{"http_proxy", "http://p:1"}}, {"http://p:1", ""}},
        {{{"http_proxy", "http://low:1"}, {"HTTPS_PROXY", "http://https:2"}}, {"http://https:2", ""}},
        {{{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}}, {"http://upper:2", ""}},
        {{{"ALL_PROXY", "socks5h://s:1080"}, {"HTTPS_PROXY", "http://h:1"}}, {"socks5h://s:1080", ""}},
        {{{"all_proxy", "proxy.lan:3128"}}, {"http://proxy.lan:3128", ""}},
        {{{"ALL_PROXY", "ftp://nope:21"}, {"http_proxy", "http://used:1"}}, {"http://used:1", ""}},
        {{{"ALL_PROXY", ""}, {"https_proxy", "http://used:1"}}, {"http://used:1", ""}},
        {{{"ALL_PROXY", "http://"}, {"HTTP_PROXY", "http://user:pw@used:1"}}, {"http://user:pw@used:1", ""}},
        {{{"HTTPS_PROXY", "http://[::1]:8080"}}, {"http://[::1]:8080", ""}},
        {{{"NO_PROXY", "a,b"}, {"no_proxy", "c"}}, {"", "a,b"}},
        {{{"no_proxy", "127.0.0.1"}, {"HTTPS_PROXY", "http://p:1"}}, {"http://p:1", "127.0.0.1"}},
        {{{"NO_PROXY", ""}, {"no_proxy", "c"}}, {"", ""}},
    };
    for (const Case& c : cases) {
        // Behaves like getenv: nullptr for an unset name, the stored text otherwise.
        ProxyChoice got = choose_proxy([&](const char* name) -> const char* {
            auto found = c.env.find(name);
            return found == c.env.end() ? nullptr : found->second.c_str();
        });
        EXPECT_EQ(got.proxy, c.expected.proxy) << ::testing::PrintToString(c.env);
        EXPECT_EQ(got.no_proxy, c.expected.no_proxy) << ::testing::PrintToString(c.env);
    }
}

}  // namespace
}  // namespace vt::account
