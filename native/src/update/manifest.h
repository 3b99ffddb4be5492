#pragma once
// The update manifest the update server answers with, and this platform's entry in it.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "account/result.h"
#include "bundle/version.h"

namespace vt::update {

inline constexpr const char* kNoValidManifest = "Could not fetch a valid release JSON from the remote";

// The keys this build looks up in "platforms", in order: the archive form first, then the plain
// platform key the release script writes.
inline const std::vector<std::string> kPlatformKeys = {"linux-x86_64-tar", "linux-x86_64"};

// What the program needs of a manifest: the offered version and where its signed archive is.
struct Release {
    bundle::Version version;
    std::string version_text;  // as the manifest wrote it
    std::string url;
    std::string signature;  // standard base64 of the whole minisign signature file
};

// Reads a manifest: "version" (a semantic version), then the first of `platform_keys` present in
// "platforms" or, without "platforms", the "url" and "signature" at the top level.
account::Result<Release> read_manifest(const nlohmann::json& manifest,
                                       const std::vector<std::string>& platform_keys = kPlatformKeys);

}  // namespace vt::update
