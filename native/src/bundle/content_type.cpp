/*
 * Chooses a Content-Type from an embedded file's path and its first bytes.
 */
#include "bundle/content_type.h"

#include <array>
#include <utility>

namespace vt::bundle {

namespace {

bool starts_with_at(std::string_view bytes, std::size_t at, std::string_view magic) {
    return bytes.size() >= at + magic.size() && bytes.substr(at, magic.size()) == magic;
}

std::string_view sniffed_type(std::string_view bytes) {
    using namespace std::string_view_literals;
    if (starts_with_at(bytes, 0, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
    // WebP needs "RIFF" at 0 and "WEBP" at 8, so a file shorter than 12 bytes is never WebP.
    if (starts_with_at(bytes, 0, "RIFF"sv) && starts_with_at(bytes, 8, "WEBP"sv)) return "image/webp";
    if (starts_with_at(bytes, 0, "\xff\xd8\xff"sv)) return "image/jpeg";
    if (starts_with_at(bytes, 0, "GIF87a"sv) || starts_with_at(bytes, 0, "GIF89a"sv)) return "image/gif";
    return {};
}

std::string_view type_of_extension(std::string_view path) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kByExtension{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".ico", "image/vnd.microsoft.icon"},
        {".woff2", "font/woff2"},
    }};
    // No ending here is the tail of another (".json" does not end in ".js"), so the order of the
    // pairs does not change the answer.
    for (const auto& [extension, type] : kByExtension) {
        if (path.ends_with(extension)) return type;
    }
    return "text/html";
}

}  // namespace

std::string content_type_of(std::string_view path, std::string_view bytes) {
    // SVG is text with no magic bytes, so its ending decides before any sniffing; sniffing then
    // wins over the extension, so an image under the wrong ending still gets its real type.
    if (path.ends_with(".svg")) return "image/svg+xml";
    std::string_view sniffed = sniffed_type(bytes);
    return std::string(sniffed.empty() ? type_of_extension(path) : sniffed);
}

}  // namespace vt::bundle
