/*
 * Formats versions and holds this build's version, made once from the VT_VERSION macros with no
 * pre-release or build part.
 */
#include "bundle/version.h"

namespace vt::bundle {

std::string to_string(const Version& v) {
    std::string text =
        std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    // {1, 0, 0, "beta.2", ""} gives "1.0.0-beta.2".
    if (!v.pre.empty()) text += "-" + v.pre;
    if (!v.build.empty()) text += "+" + v.build;
    return text;
}

const Version& version() {
    static const Version kVersion{VT_VERSION_MAJOR, VT_VERSION_MINOR, VT_VERSION_PATCH, "", ""};
    return kVersion;
}

}  // namespace vt::bundle
