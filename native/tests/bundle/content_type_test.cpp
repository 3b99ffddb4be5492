/*
 * Checks content_type_of's order of decisions. A .svg name wins outright, whatever the bytes.
 * Otherwise leading PNG, WebP, JPEG and GIF bytes name the type even against a .html extension.
 * Unknown extensions such as .txt, no extension, and a .png whose bytes are not a full PNG
 * signature all end as text/html.
 */
#include "bundle/content_type.h"

#include <gtest/gtest.h>

#include <string>

namespace vt::bundle {
namespace {

using namespace std::string_literals;

// The PNG signature followed by the first chunk's length and IHDR type. The s suffix keeps the
// embedded NUL bytes, which a plain char pointer would cut at.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
// A RIFF header with the WEBP form type. The /sound.html case swaps in WAVE to show that RIFF
// alone does not make an image.
const std::string kWebp = "RIFF\x1e\0\0\0WEBPVP8L"s;

TEST(ContentType, SvgByNameThenLeadingBytesThenExtension) {
    const struct {
        const char* path;
        std::string bytes;
        const char* type;
    } cases[] = {
        {"/favicon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "image/svg+xml"},
        {"/odd.svg", kPng, "image/svg+xml"},
        {"/icon-192.png", kPng, "image/png"},
        {"/ex/latte.webp", kWebp, "image/webp"},
        {"/photo", "\xff\xd8\xff\xe0"s, "image/jpeg"},
        {"/anim", "GIF89a", "image/gif"},
        {"/mislabelled.html", kPng, "image/png"},
        {"/sound.html", "RIFF\x1e\0\0\0WAVEfmt "s, "text/html"},
        {"/face.html", "<!doctype html>", "text/html"},
        {"/app.js", "(function(){})();", "text/javascript"},
        {"/app.css", "body{}", "text/css"},
        {"/version.json", "{}", "application/json"},
        {"/favicon.ico", "\0\0\1\0"s, "image/vnd.microsoft.icon"},
        {"/fonts/oswald-latin-wght-normal.woff2", "wOF2", "font/woff2"},
        {"/notes.txt", "plain words", "text/html"},
        {"/no-dot", "", "text/html"},
        {"/short.png", "\x89PN", "text/html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content_type_of(c.path, c.bytes), c.type) << c.path;
    }
}

}  // namespace
}  // namespace vt::bundle
