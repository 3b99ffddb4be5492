/*
 * Tests api_request and api_download against a local HTTPS server that records each request and
 * call and answers from routes the test sets. Each test sets its routes, sends through the client,
 * and checks both what the client got back and what the server received. The checks cover the
 * method and body rule, headers, the session cookie and token, status handling, body and download
 * limits, time limits, proxies and redirects.
 */
#include "account/api_client.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "bundle/version.h"
#include "stand_in.h"

namespace vt::account {
namespace {

using nlohmann::json;
using testing::StandInServer;

struct ApiClientTest : ::testing::Test {
    // A network failure fails the test, but an empty reply is still returned, so the remaining
    // checks of a case run and report.
    ApiReply reply(std::string_view method, std::string_view path, const std::string& token = "",
                   const std::optional<json>& body = std::nullopt) {
        Result<ApiReply> result = api_request(stand_in.server(), method, path, token, body);
        EXPECT_FALSE(failed(result)) << failure_text(result);
        return failed(result) ? ApiReply{} : std::get<ApiReply>(result);
    }
    // Expects a failure and returns its text; when the request succeeds instead, the message shows
    // the status and "" is returned.
    std::string failure(const ProductServer& server, std::string_view path, const std::string& token = "") {
        Result<ApiReply> result = api_request(server, "GET", path, token);
        EXPECT_TRUE(failed(result)) << "status " << (failed(result) ? 0 : std::get<ApiReply>(result).status);
        return failed(result) ? failure_text(result) : "";
    }

    StandInServer stand_in;
};

TEST_F(ApiClientTest, TheRequestCarriesAgentCookieAndBodyByTheMethodRule) {
    stand_in.routes({{"/echo", {{"body", json::object()}}}});
    struct Case {
        std::string method;
        std::string token;
        std::optional<json> body;
        std::string sent_method;
        std::string sent_body;
    };
    // Only an exact "GET" is sent as GET, and without a body even when one is given. "PUT" keeps
    // its name, while any other method, "DELETE" and lowercase "get" included, goes as POST. A
    // missing body is sent as "{}", and bodies are indented by two spaces.
    const std::vector<Case> cases = {
        {"GET", "", json{{"ignored", 1}}, "GET", ""},
        {"GET", "tok/en=1", std::nullopt, "GET", ""},
        {"PUT", "tok", json{{"a", {1, "é"}}}, "PUT", "{\n  \"a\": [\n    1,\n    \"é\"\n  ]\n}"},
        {"POST", "", std::nullopt, "POST", "{}"},
        {"DELETE", "", std::nullopt, "POST", "{}"},
        {"get", "tok", json::array(), "POST", "[]"},
    };
    for (const Case& c : cases) reply(c.method, "/echo", c.token, c.body);

    const std::vector<json> seen = stand_in.requests();
    ASSERT_EQ(seen.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const json& request = seen[i];
        SCOPED_TRACE(c.method + " " + c.token);
        EXPECT_EQ(request["method"], c.sent_method);
        EXPECT_EQ(request["body"], c.sent_body);
        // Every request names the program's version in its user agent.
        EXPECT_EQ(StandInServer::header(request, "user-agent"),
                  "VellumtideDesktop/" + bundle::to_string(bundle::version()));
        // The token is sent unchanged, slash and equals sign included, under the cookie name
        // vt_user; an empty token sends no cookie.
        EXPECT_EQ(StandInServer::header(request, "cookie"), c.token.empty() ? "" : "vt_user=" + c.token);
        EXPECT_EQ(StandInServer::header(request, "content-type"),
                  c.sent_method == "GET" ? "" : "application/json; charset=utf-8");
        // GET requests carry neither a content type nor a length; the others give the byte size of
        // the sent text.
        EXPECT_EQ(StandInServer::header(request, "content-length"),
                  c.sent_method == "GET" ? "" : std::to_string(c.sent_body.size()));
    }
}

TEST_F(ApiClientTest, EveryStatusIsAReplyAndOnlyJsonBodiesAreRead) {
    struct Case {
        json route;
        std::uint16_t status;
        json body;
        std::string error_text;
    };
    // The status always comes back as sent. The body is read only when it is valid JSON, so HTML,
    // plain text, a leading byte-order mark and invalid UTF-8 all give a null body. The error text
    // is the body's "error" member when there is one, otherwise "http_" and the status, even for
    // 200.
    const std::vector<Case> cases = {
        {{{"status", 500}, {"raw", "<html>oops</html>"}, {"headers", {{"Content-Type", "text/html"}}}},
         500,
         nullptr,
         "http_500"},
        {{{"status", 400}, {"body", {{"error", "bad_code"}}}}, 400, {{"error", "bad_code"}}, "bad_code"},
        {{{"status", 200}, {"raw", "not json"}}, 200, nullptr, "http_200"},
        {{{"status", 200}, {"raw_hex", "efbbbf7b7d"}}, 200, nullptr, "http_200"},  // a byte-order mark
        {{{"status", 200}, {"raw_hex", "7b2261223a2280227d"}}, 200, nullptr, "http_200"},  // not UTF-8
        {{{"status", 404}}, 404, nullptr, "http_404"},
        {{{"status", 200}, {"raw", "{\"k\": 1, \"k\": -0}"}}, 200, {{"k", -0.0}}, "http_200"},
    };
    for (const Case& c : cases) {
        stand_in.routes({{"/r", c.route}});
        ApiReply got = reply("GET", "/r");
        EXPECT_EQ(got.status, c.status) << c.route.dump();
        EXPECT_EQ(got.body, c.body) << c.route.dump();
        EXPECT_EQ(api_error_text(got), c.error_text) << c.route.dump();
        // None of these replies sets a cookie, so none carries a token.
        EXPECT_FALSE(got.token);
    }
}

TEST_F(ApiClientTest, TheSessionTokenComesFromTheFinalRepliesSetCookieHeaders) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> headers;
        std::optional<std::string> token;
    };
    // Header names match in any case but the cookie name does not, so "VT_User" gives no token.
    // Leading spaces are skipped, an empty value gives an empty token rather than none, and a
    // cookie outside Set-Cookie headers is ignored.
    const std::vector<Case> cases = {
        {{{"Set-Cookie", "vt_user=abc; Path=/; HttpOnly"}}, "abc"},
        {{{"Set-Cookie", "   vt_user=spaced"}}, "spaced"},
        {{{"Set-Cookie", "vt_user=; Max-Age=0"}}, ""},
        {{{"Set-Cookie", "VT_User=abc"}}, std::nullopt},
        {{{"Set-Cookie", "theme=dark"}, {"set-cookie", "vt_user=second"}}, "second"},
        {{{"Set-Cookie", "vt_user=caf\u00e9"}, {"Set-Cookie", "vt_user=plain"}}, "plain"},
        {{{"X-Other", "vt_user=no"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        json headers = json::array();
        for (const auto& [name, value] : c.headers) headers.push_back({name, value});
        // A 401 reply still yields the token, so it is read whatever the status.
        stand_in.routes({{"/c", {{"status", 401}, {"headers", headers}}}});
        EXPECT_EQ(reply("POST", "/c").token, c.token) << headers.dump();
    }
}

TEST_F(ApiClientTest, NoReplyAtAllIsANetworkFailure) {
    const ProductServer closed = stand_in.unreachable();
    // An empty certificate file means the system's trust store, which does not accept the local
    // server's certificate.
    const ProductServer untrusted{stand_in.server().base, ""};  // the system's trust store
    // The same port, addressed over plain HTTP.
    const ProductServer plain{"http://127.0.0.1:" + std::to_string(stand_in.port()),
                              stand_in.server().ca_file};
    for (const ProductServer& server : {closed, untrusted, plain}) {
        EXPECT_TRUE(failure(server, "/x").starts_with("network: ")) << server.base;
    }
    // Nothing reached the server: the untrusted and plain attempts never got past the handshake.
    EXPECT_TRUE(stand_in.calls().empty());
}

TEST_F(ApiClientTest, ATokenWithAControlCharacterFailsBeforeAnythingIsSent) {
    stand_in.routes({{"/x", {{"body", json::object()}}}});
    // Carriage return with line feed, a lone line feed, an embedded NUL (hence the explicit length
    // of 3) and DEL each end in a network failure.
    const std::vector<std::string> tokens = {"a\r\nX-Injected: 1", "a\nb", std::string("a\0b", 3), "a\x7f"};
    for (const std::string& token : tokens) {
        EXPECT_TRUE(failure(stand_in.server(), "/x", token).starts_with("network: "));
    }
    EXPECT_TRUE(stand_in.calls().empty());
}

TEST_F(ApiClientTest, ABodyOverTheLimitIsNullWithItsRealStatus) {
    // A filler of n makes a body of n + 2 bytes, as the 4002-byte download of a 4000 filler shows.
    // So /fits is exactly kReplyBodyLimit bytes and /over is one byte more.
    stand_in.routes({{"/fits", {{"status", 200}, {"filler", kReplyBodyLimit - 2}}},
                     {"/over", {{"status", 203}, {"filler", kReplyBodyLimit - 1}}}});
    ApiReply fits = reply("GET", "/fits");
    EXPECT_EQ(fits.body, json::object());
    ApiReply over = reply("GET", "/over");
    EXPECT_EQ(over.status, 203);
    // Past the limit both the parsed body and the raw text are dropped, but the real status is
    // kept.
    EXPECT_TRUE(over.body.is_null());
    EXPECT_TRUE(over.text.empty());
}

// Downloads stream into the caller's file and stop at the limit; any status is given back.
TEST_F(ApiClientTest, ADownloadStreamsIntoAFileAndStopsAtItsLimit) {
    stand_in.routes({{"/big", {{"filler", 4000}}}, {"/gone", {{"status", 404}, {"raw", "gone"}}}});
    struct Case {
        std::string path;
        std::size_t limit;
        std::variant<std::uint16_t, std::string> outcome;
        std::size_t written;
    };
    // With a limit of 5000 the whole 4002 bytes are written. With 1000 the download fails with a
    // message naming the limit, and the file stays within 1000 bytes. A 404 is a result, not a
    // failure, and its 4-byte body is written too.
    const Case cases[] = {
        {"/big", 5000, std::uint16_t{200}, 4002},
        {"/big", 1000, std::string("the download is larger than 1000 bytes"), 0},
        {"/gone", 1000, std::uint16_t{404}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.limit));
        // Each case gets a fresh temporary file, closed when the case ends, so ftell measures only
        // that case's bytes.
        std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), std::fclose);
        Result<std::uint16_t> result =
            api_download(stand_in.server(), stand_in.address(stand_in.port()) + c.path,
                         "application/octet-stream", file.get(), c.limit);
        if (std::holds_alternative<std::string>(c.outcome)) {
            ASSERT_TRUE(failed(result));
            EXPECT_EQ(failure_text(result), std::get<std::string>(c.outcome));
            EXPECT_LE(std::ftell(file.get()), static_cast<long>(c.limit));
        } else {
            ASSERT_FALSE(failed(result)) << failure_text(result);
            EXPECT_EQ(std::get<std::uint16_t>(result), std::get<std::uint16_t>(c.outcome));
            EXPECT_EQ(std::ftell(file.get()), static_cast<long>(c.written));
        }
    }
}

// A download is limited by its pace, not its length: a slow one arrives whole, a stalled one ends.
TEST_F(ApiClientTest, ADownloadEndsWhenItStallsNotWhenItIsSlow) {
    // Under the same stall limit, /slow must arrive whole while /stalled and /late must both end
    // early.
    stand_in.routes({{"/slow", {{"filler", 4000}, {"trickle", 3}}},
                     {"/stalled", {{"filler", 4000}, {"stall", 30}}},
                     {"/late", {{"delay", 30}, {"filler", 4000}}}});
    const StallLimit stall{100, 2};
    const std::string base = stand_in.address(stand_in.port());
    // One file is shared by all three downloads, so the slow one is measured before the failing
    // ones add to it.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), std::fclose);
    Result<std::uint16_t> slow =
        api_download(stand_in.server(), base + "/slow", "*/*", file.get(), 5000, stall);
    ASSERT_FALSE(failed(slow)) << failure_text(slow);
    EXPECT_EQ(std::ftell(file.get()), 4002);

    for (const char* path : {"/stalled", "/late"}) {
        SCOPED_TRACE(path);
        const auto started = std::chrono::steady_clock::now();
        Result<std::uint16_t> ended =
            api_download(stand_in.server(), base + path, "*/*", file.get(), 5000, stall);
        ASSERT_TRUE(failed(ended));
        EXPECT_TRUE(failure_text(ended).starts_with("network: Operation too slow")) << failure_text(ended);
        // This bound shows the client's stall limit ended each download, not the server finishing.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    }
}

TEST_F(ApiClientTest, TheTimeLimitCoversTheHeadAndTheBody) {
    stand_in.routes({{"/late", {{"delay", 30}, {"body", json::object()}}},
                     {"/stalled",
                      {{"status", 202},
                       {"raw", "{\"a\": \"" + std::string(1000, 'x') + "\"}"},
                       {"headers", {{"Set-Cookie", "vt_user=kept"}}},
                       {"stall", 30}}}});
    const auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(failure(stand_in.server(), "/late").starts_with("network: "));
    const auto head_wait = std::chrono::steady_clock::now() - started;
    // A head that never comes fails between 19 and 29 seconds, which places the request's time
    // limit in that window.
    EXPECT_GE(head_wait, std::chrono::seconds(19));
    EXPECT_LT(head_wait, std::chrono::seconds(29));

    // A body that stops partway still yields the status and the Set-Cookie token already received,
    // with a null body.
    ApiReply stalled = reply("GET", "/stalled");
    EXPECT_EQ(stalled.status, 202);
    EXPECT_TRUE(stalled.body.is_null());
    EXPECT_EQ(stalled.token, "kept");
}

TEST_F(ApiClientTest, AProxyComesFromTheEnvironmentUnlessTheHostIsExcluded) {
    stand_in.routes({{"/p", {{"body", {{"via", "server"}}}}}});
    const std::string target = "127.0.0.1:" + std::to_string(stand_in.port());
    const std::string proxy = "http://127.0.0.1:" + std::to_string(stand_in.proxy_port());
    struct Case {
        std::vector<std::pair<const char*, std::string>> env;
        bool through_proxy;
    };
    const std::vector<Case> cases = {
        {{{"HTTPS_PROXY", proxy}}, true},
        {{{"ALL_PROXY", "ftp://not-a-proxy:21"}, {"http_proxy", proxy}}, true},
        {{{"HTTPS_PROXY", proxy}, {"NO_PROXY", "example.com,127.0.0.1"}}, false},
        {{{"https_proxy", "http://[broken"}}, false},
        {{}, false},
    };
    const char* names[] = {"ALL_PROXY",  "all_proxy",  "HTTPS_PROXY", "https_proxy",
                           "HTTP_PROXY", "http_proxy", "NO_PROXY",    "no_proxy"};
    for (const Case& c : cases) {
        // All eight names are cleared before each case so no earlier case's values carry over, and
        // again after the loop so later tests see none set.
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : c.env) ::setenv(name, value.c_str(), 1);
        const std::size_t before = stand_in.calls().size();
        EXPECT_EQ(reply("GET", "/p").body, (json{{"via", "server"}}));
        std::vector<std::string> calls = stand_in.calls();
        // Only this case's calls are compared; a proxied request shows a CONNECT to the target
        // before the GET.
        calls.erase(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(before));
        const std::vector<std::string> expected =
            c.through_proxy ? std::vector<std::string>{"CONNECT " + target, "GET /p"}
                            : std::vector<std::string>{"GET /p"};
        EXPECT_EQ(calls, expected) << ::testing::PrintToString(c.env.size());
    }
    for (const char* name : names) ::unsetenv(name);
}

TEST_F(ApiClientTest, RedirectsStayOnHttpsAndKeepTheCookieFromOtherHostsAndPorts) {
    const std::string here = stand_in.address(stand_in.port());
    const std::string other_port = stand_in.address(stand_in.other_port());
    const std::string other_host = "https://localhost:" + std::to_string(stand_in.port());
    const std::string plain = "http://127.0.0.1:" + std::to_string(stand_in.port());
    auto redirect = [](const std::string& to) {
        return json{{"status", 302}, {"headers", {{"Location", to}}}};
    };
    stand_in.routes({{"/same", redirect(here + "/landing")},
                     {"/port", redirect(other_port + "/landing")},
                     {"/host", redirect(other_host + "/landing")},
                     {"/plain", redirect(plain + "/landing")},
                     {"/loop", redirect(here + "/loop")},
                     {"/landing", {{"body", {{"landed", true}}}}}});
    struct Case {
        std::string path;
        std::string landing_port;
        std::string landing_cookie;
    };
    // The cookie follows a redirect only to the same host and port. /port lands on the other port
    // without it, and /host lands on the same port under the name localhost, also without it.
    const std::vector<Case> cases = {
        {"/same", "main", "vt_user=secret"},
        {"/port", "other", ""},
        {"/host", "main", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reply("GET", c.path, "secret").body, (json{{"landed", true}})) << c.path;
        const json landing = stand_in.requests().back();
        EXPECT_EQ(landing["path"], "/landing");
        EXPECT_EQ(landing["port"], c.landing_port) << c.path;
        EXPECT_EQ(StandInServer::header(landing, "cookie"), c.landing_cookie) << c.path;
        EXPECT_EQ(StandInServer::header(landing, "host").starts_with("localhost"), c.path == "/host");
    }

    const std::size_t before = stand_in.calls().size();
    EXPECT_TRUE(failure(stand_in.server(), "/plain", "secret").starts_with("network: "));
    EXPECT_TRUE(failure(stand_in.server(), "/loop").starts_with("network: "));
    // The redirect to plain HTTP is refused after one call, and the loop gives up after 11; both
    // report a network failure.
    const std::vector<std::string> calls = stand_in.calls();
    // The plain address is never asked; the loop is followed 10 times after the first request.
    EXPECT_EQ(calls.size() - before, 1u + 11u);
}

// Only 307 and 308 send a body again; after any other redirect the request would arrive without it.
TEST_F(ApiClientTest, ARedirectKeepsTheBodyOrFails) {
    const std::string landing = stand_in.address(stand_in.port()) + "/landing";
    for (const int status : {301, 302, 303, 307, 308}) {
        stand_in.routes({{"/moved", {{"status", status}, {"headers", {{"Location", landing}}}}},
                         {"/landing", {{"body", {{"landed", true}}}}}});
        // For PUT and POST alike, 307 and 308 repeat the request at the landing with the same
        // method and the same JSON body.
        for (const std::string method : {"PUT", "POST"}) {
            SCOPED_TRACE(method + " " + std::to_string(status));
            const std::size_t before = stand_in.requests().size();
            Result<ApiReply> result = api_request(stand_in.server(), method, "/moved", "t", json{{"a", 1}});
            const std::vector<json> requests = stand_in.requests();
            if (status == 307 || status == 308) {
                ASSERT_FALSE(failed(result)) << failure_text(result);
                EXPECT_EQ(std::get<ApiReply>(result).body, (json{{"landed", true}}));
                EXPECT_EQ(requests.back()["method"], method);
                EXPECT_EQ(json::parse(requests.back()["body"].get<std::string>()), (json{{"a", 1}}));
            } else {
                ASSERT_TRUE(failed(result));
                EXPECT_EQ(failure_text(result), "network: the server redirected the request with status " +
                                                    std::to_string(status) +
                                                    ", after which it would be sent again without its body");
                // A refused redirect is not followed, so the server records only the first
                // request.
                EXPECT_EQ(requests.size() - before, 1u);
            }
        }
    }
}

}  // namespace
}  // namespace vt::account
