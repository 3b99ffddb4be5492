#pragma once

#include <string>
#include <string_view>

namespace vt::bundle {

// The Content-Type an embedded file is served with: "image/svg+xml" for ".svg"; otherwise the
// type its leading bytes show (PNG, WebP, JPEG, GIF); otherwise the type of its extension,
// "text/html" for an unknown one or none.
std::string content_type_of(std::string_view path, std::string_view bytes);

}  // namespace vt::bundle
