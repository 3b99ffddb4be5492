#pragma once
// Answers the webviews' requests for the program's own origin from the embedded table.
//
// The URI-scheme handler passes what the webview asked for and the origin of the requesting
// page; serve() never touches the disk and keeps no cache, so it may run on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt::bundle {

struct ServeResponse {
    int status = 0;            // 200 when found, 500 when not
    std::string content_type;  // also present in `headers`
    // "Access-Control-Allow-Origin" (the origin passed in) and "Content-Type", in that order.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // the file's exact bytes, or "asset not found: <path>"
};

// `requested` is the address the webview asked for: either the whole URI
// ("vellumtide://app/face.html?role=clock") or just its path ("/face.html?role=clock").
// Percent escapes are decoded here, so pass the path as it appears in the URI.
// `origin` is the requesting page's origin, echoed in "Access-Control-Allow-Origin".
ServeResponse serve(std::string_view requested, std::string_view origin);

// The decompressed bytes of the table entry whose path equals `path` byte for byte
// ("/desk/face.js"), or nothing when there is no such entry or its stream is broken.
std::optional<std::string> lookup(std::string_view path);

}  // namespace vt::bundle
