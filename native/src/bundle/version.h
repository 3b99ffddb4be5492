#pragma once

#include <cstdint>
#include <string>

namespace vt::bundle {

// A semantic version: major.minor.patch, with optional pre-release and build parts.
struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre;    // "beta.2" in "1.0.0-beta.2"; empty when absent
    std::string build;  // "abc" in "1.0.0+abc"; empty when absent
};

// "major.minor.patch", then "-pre" and "+build" when present.
std::string to_string(const Version& v);

// The version of this build.
const Version& version();

}  // namespace vt::bundle
