/*
 * Turns a requested address into a table name and answers with the decompressed file. The address
 * passes through path_of, requested_path and table_name; serve then builds candidate keys, and
 * lookup finds each by binary search in the sorted table and decompresses it.
 */
#include "bundle/serve.h"

#include <algorithm>
#include <array>

#include "bundle/asset_table.h"
#include "bundle/brotli_stream.h"
#include "bundle/content_type.h"

namespace vt::bundle {

namespace {

// The part of the address after "scheme://authority"; an address that starts with its path is
// returned whole, whatever its query holds.
std::string_view path_of(std::string_view requested) {
    auto scheme_end = requested.find("://");
    if (scheme_end == std::string_view::npos || requested.find_first_of("/?#") < scheme_end) return requested;
    auto path_start = requested.find_first_of("/?#", scheme_end + 3);
    return path_start == std::string_view::npos ? std::string_view{} : requested.substr(path_start);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Nothing when an escape is not "%" and two hex digits.
std::optional<std::string> percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A "%" too near the end counts as a missing digit, so "ab%4" fails instead of reading
        // past the text.
        int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The path a request names, query and fragment cut off and one trailing "/" dropped; still escaped.
std::string_view requested_path(std::string_view requested) {
    std::string_view path = path_of(requested);
    path = path.substr(0, path.find_first_of("?#"));
    // Only one "/" goes: "/desk/" becomes "/desk", and "/" becomes empty.
    if (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

std::string_view without_leading_slash(std::string_view path) {
    return path.starts_with('/') ? path.substr(1) : path;
}

// The decoded path as the table names it, without its leading "/"; the root is "index.html".
// Nothing when an escape is malformed.
std::optional<std::string> table_name(std::string_view path) {
    auto decoded = percent_decode(path);
    if (!decoded) return std::nullopt;
    if (decoded->empty()) return "index.html";
    return std::string(without_leading_slash(*decoded));
}

const Asset* find_asset(std::string_view path) {
    auto table = assets();
    auto it = std::lower_bound(table.begin(), table.end(), path,
                               [](const Asset& a, std::string_view p) { return a.path < p; });
    // lower_bound relies on the table's byte order; the equality test turns away the next larger
    // path when the exact one is absent.
    return it != table.end() && it->path == path ? &*it : nullptr;
}

ServeResponse respond(int status, std::string content_type, std::string body, std::string_view origin) {
    ServeResponse r;
    r.status = status;
    // The header gets its copy of the type before the move below empties it.
    r.headers = {{"Access-Control-Allow-Origin", std::string(origin)}, {"Content-Type", content_type}};
    r.content_type = std::move(content_type);
    r.body = std::move(body);
    return r;
}

ServeResponse not_found(std::string_view name, std::string_view origin) {
    return respond(500, "text/plain", "asset not found: " + std::string(name), origin);
}

}  // namespace

std::optional<std::string> lookup(std::string_view path) {
    const Asset* asset = find_asset(path);
    if (!asset) return std::nullopt;
    return brotli_decompress(asset->brotli, asset->plain_size);
}

ServeResponse serve(std::string_view requested, std::string_view origin) {
    const std::string_view path = requested_path(requested);
    const auto name = table_name(path);
    if (!name) return not_found(without_leading_slash(path), origin);

    const std::string key = "/" + *name;
    // For "/settings" the keys are "/settings", "/settings.html", "/settings/index.html" and last
    // "/index.html", so an unknown page still gets the root page with status 200; not_found is
    // reached only when the root page is also absent or broken.
    const std::array<std::string, 4> tries{key, key + ".html", key + "/index.html", "/index.html"};
    for (const auto& key_tried : tries) {
        if (auto bytes = lookup(key_tried)) {
            // The type follows the key that matched, so "/settings" served from "/settings.html"
            // goes out as text/html.
            auto type = content_type_of(key_tried, *bytes);
            return respond(200, std::move(type), std::move(*bytes), origin);
        }
    }
    return not_found(*name, origin);
}

}  // namespace vt::bundle
