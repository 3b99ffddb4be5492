#pragma once
// The updater's two network steps: asking the update server for a newer release, and fetching and
// verifying that release's archive.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "account/result.h"
#include "bundle/version.h"
#include "update/manifest.h"

namespace vt::update {

struct UpdaterSettings {
    std::string endpoint;    // the manifest's https address
    std::string public_key;  // standard base64 of the minisign public-key file
    std::string ca_file;     // a PEM bundle of trusted authorities; empty: the system's store
};

// Archives above this are refused while they download.
inline constexpr std::size_t kArchiveLimit = std::size_t{256} << 20;

// Downloads go to a private folder of this name in the temporary folder.
inline constexpr const char* kDownloadPrefix = "vellumtide-update-";
// $TMPDIR, else /tmp.
std::filesystem::path download_parent();

// The release the endpoint offers when it is newer than `running`, or none.
account::Result<std::optional<Release>> check_for_release(const UpdaterSettings& settings,
                                                          const bundle::Version& running);

// Downloads the release's archive into `folder` (a fresh private folder the caller removes), checks
// its signature and the version it was signed for, and gives its path. Nothing that failed is kept.
account::Result<std::filesystem::path> download_verified(const UpdaterSettings& settings,
                                                         const Release& release,
                                                         const std::filesystem::path& folder);

}  // namespace vt::update
