#pragma once
// Requests of the webviews for the program's own origin, vellumtide://app.

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vt::platform {

inline constexpr const char* kAppScheme = "vellumtide";
inline constexpr const char* kAppOrigin = "vellumtide://app";

struct SchemeRequest {
    std::string path;    // the path with query of the address asked for, "/face.html?role=clock"
    std::string origin;  // the requesting page's origin; kAppOrigin for our own pages
};

struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type is added when missing
    std::string body;                                          // plain bytes, never compressed
};

// Called on the main thread for every request; must not block for long.
using SchemeHandler = std::function<SchemeResponse(const SchemeRequest&)>;

}  // namespace vt::platform
