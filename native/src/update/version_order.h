#pragma once
// Reading a version text and ordering two versions.

#include <optional>
#include <string_view>

#include "bundle/version.h"

namespace vt::update {

// "1.2.3", "1.2.3-beta.2", "1.2.3+build.5": three numbers without leading zeros, then an optional
// pre-release and build part of dot-separated identifiers. Anything else is none.
std::optional<bundle::Version> parse_version(std::string_view text);

// Negative, zero or positive as `a` ranks below, equal to or above `b`: major, minor, patch, then
// the pre-release (a version without one ranks above the same version with one), and the build
// metadata last, in the same identifier order (none ranks below any).
int compare_versions(const bundle::Version& a, const bundle::Version& b);

// Whether `offered` is a newer version than `running`; only then is it an update.
bool is_newer(const bundle::Version& offered, const bundle::Version& running);

}  // namespace vt::update
