#pragma once
// The version a release was signed for: the release script writes "version:X" into the signature's
// trusted comment, which the global signature covers, so a manifest cannot pass an old signed
// archive off as a newer version.

#include <optional>
#include <string>
#include <string_view>

namespace vt::update {

// The "version:" word of a trusted comment; empty when there is none.
std::string signed_version_of(std::string_view trusted_comment);

// None when the archive was signed for `announced`, else the error text naming both versions.
std::optional<std::string> signed_version_mismatch(std::string_view trusted_comment,
                                                   const std::string& announced);

}  // namespace vt::update
