// serve() against the real embedded table; expected bodies come from web/ on disk.
#include "bundle/serve.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vt::bundle {
namespace {

constexpr std::string_view kOrigin = "vellumtide://app";

// Reads the expected body from the web folder on disk. The leading '/' is dropped so the path
// joins under VT_WEB_DIR instead of replacing it. A missing file records a failure and yields an
// empty body.
std::string dist_file(const std::string& path) {
    std::ifstream in(std::filesystem::path(VT_WEB_DIR) / path.substr(1), std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Found {
    std::string_view requested;
    std::string served_path;
    std::string content_type;
};

TEST(Serve, FindsFilesWhateverFollowsThePath) {
    // Query and fragment are dropped, and the origin prefix is stripped. One trailing slash is
    // dropped, and a folder name falls back to its index.html. A name without an extension tries
    // .html, and %2E, %2e and %2F escapes are decoded before the lookup.
    const Found cases[] = {
        {"/face.html?role=clock&face=flip&embed=1", "/face.html", "text/html"},
        {"vellumtide://app/face.html?role=clock", "/face.html", "text/html"},
        {"/face.html?back=https://example.com/app.js", "/face.html", "text/html"},
        {"/app.js?v=mwh5n8sb", "/app.js", "text/javascript"},
        {"/desk/face.js#top", "/desk/face.js", "text/javascript"},
        {"/desk/face.js?a=1#top", "/desk/face.js", "text/javascript"},
        {"/app.js/", "/app.js", "text/javascript"},
        {"/app", "/app/index.html", "text/html"},
        {"/app/", "/app/index.html", "text/html"},
        {"vellumtide://app/app/?x=1", "/app/index.html", "text/html"},
        {"/app/ident", "/app/ident.html", "text/html"},
        {"/app/ident.html?n=2&name=DP-1", "/app/ident.html", "text/html"},
        {"/face%2Ehtml", "/face.html", "text/html"},
        {"/face%2ehtml", "/face.html", "text/html"},
        {"/desk%2Fface.js", "/desk/face.js", "text/javascript"},
        {"/app.css", "/app.css", "text/css"},
        {"/ex/latte.webp", "/ex/latte.webp", "image/webp"},
        {"/img/sns/x.webp", "/img/sns/x.webp", "image/webp"},
        {"/icon-512.png", "/icon-512.png", "image/png"},
        {"/favicon.svg", "/favicon.svg", "image/svg+xml"},
        {"/wordmark.svg", "/wordmark.svg", "image/svg+xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        auto r = serve(c.requested, kOrigin);
        // Every hit is status 200 with a body equal to the file on disk byte for byte.
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.content_type, c.content_type);
        EXPECT_EQ(r.body, dist_file(c.served_path));
    }
}

TEST(Serve, NamesWhatItCouldNotFind) {
    // Each pair is a request and the name the error body reports. That name is the decoded path
    // without its leading '/' and query, and an empty path is named index.html. Lookups are
    // case-sensitive.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/studio/", "studio"},
        {"/", "index.html"},
        {"", "index.html"},
        {"vellumtide://app", "index.html"},
        {"vellumtide://app/?v=1", "index.html"},
        {"/FACE.HTML", "FACE.HTML"},
        {"/Face.html", "Face.html"},
        {"/app//", "app/"},  // only one trailing slash is dropped
        {"/version.json", "version.json"},
        {"/icon-180.png", "icon-180.png"},
        {"/api/me", "api/me"},
        // Traversal attempts are only keys that the table does not hold.
        {"/..%2Fapp.js", "../app.js"},
        {"/%2e%2e/%2e%2e/etc/passwd", "../../etc/passwd"},
        {"/desk/../app.js", "desk/../app.js"},
        {"/%2Fapp.js", "/app.js"},
        {"/face.html%00", std::string_view("face.html\0", 10)},
        // Malformed escapes are named as written.
        {"/face%2.html", "face%2.html"},
        {"/face.html%", "face.html%"},
        {"/%zzface.html", "%zzface.html"},
    };
    for (const auto& [requested, name] : cases) {
        SCOPED_TRACE(requested);
        auto r = serve(requested, kOrigin);
        // A miss answers status 500 in plain text, not 404, with "asset not found: " followed by
        // the name.
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.content_type, "text/plain");
        EXPECT_EQ(r.body, "asset not found: " + std::string(name));
    }
}

TEST(Serve, AnswersCarryTheOriginAndContentTypeHeaders) {
    for (std::string_view requested : {"/face.html", "/nothing-here"}) {
        // The origin given to serve() is echoed back on both a hit and a miss.
        auto r = serve(requested, "vellumtide://other");
        using Headers = decltype(r.headers);
        // The headers must be exactly these two, with Content-Type matching the response's own
        // content_type.
        EXPECT_EQ(r.headers, (Headers{{"Access-Control-Allow-Origin", "vellumtide://other"},
                                      {"Content-Type", r.content_type}}))
            << requested;
    }
}

// lookup() does none of serve()'s rewriting: no leading-slash handling, query stripping, index or
// .html fallback, or case folding. Only a path exactly as stored yields bytes. /index.html is not
// in the table, which is why serve() names it when asked for '/'.
TEST(Lookup, TakesTheExactPathOnly) {
    EXPECT_EQ(lookup("/desk/face.js"), dist_file("/desk/face.js"));
    for (std::string_view path :
         {"desk/face.js", "/desk/face.js?x", "/app", "/app/", "/index.html", "/DESK/face.js", ""}) {
        EXPECT_FALSE(lookup(path).has_value()) << path;
    }
}

}  // namespace
}  // namespace vt::bundle
