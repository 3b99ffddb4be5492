/*
 * Asks the update server for its manifest and keeps the release only when it ranks above the
 * running version. It then downloads that release's archive into the caller's private folder and
 * verifies the minisign signature with the configured key. Last, it checks that the signed version
 * matches the manifest's version text. Every failure comes back as an account Failure carrying the
 * text to show.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "account/api_client.h"
#include "update/minisign.h"
#include "update/signed_version.h"
#include "update/version_order.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using account::Failure;
using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

bool is_success(std::uint16_t status) {
    return status >= 200 && status <= 299;
}

// Created here and nowhere else: a name that already exists is refused rather than followed.
File create_private_file(const fs::path& path) {
    // O_CREAT with O_EXCL fails on any existing name, a symbolic link included, so nothing placed
    // there first gets written through. Mode 0600 keeps the download to this user.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return File(nullptr, std::fclose);
    File file(::fdopen(fd, "wb"), std::fclose);
    // When fdopen fails, the descriptor is still open and has no owner. On success the FILE owns
    // it, and fclose closes both.
    if (!file) ::close(fd);
    return file;
}

account::Result<fs::path> fetch(const UpdaterSettings& settings, const std::string& url,
                                const fs::path& path) {
    File file = create_private_file(path);
    if (!file) return Failure{"the update cannot be saved in " + path.parent_path().string()};
    const account::ProductServer trust{"", settings.ca_file};
    account::Result<std::uint16_t> status =
        account::api_download(trust, url, "application/octet-stream", file.get(), kArchiveLimit);
    if (account::failed(status)) return std::get<Failure>(status);
    // A reply outside 2xx, such as 404, is a failure even though the transfer worked. The partly
    // written file is left for download_verified to remove.
    if (!is_success(std::get<std::uint16_t>(status)))
        return Failure{"Download request failed with status: " +
                       std::to_string(std::get<std::uint16_t>(status))};
    return path;
}

}  // namespace

fs::path download_parent() {
    std::error_code error;
    const fs::path temp = fs::temp_directory_path(error);
    // If the temporary folder cannot be found, this falls back to /tmp rather than failing the
    // update.
    return error ? fs::path("/tmp") : temp;
}

account::Result<std::optional<Release>> check_for_release(const UpdaterSettings& settings,
                                                          const bundle::Version& running) {
    const account::ProductServer server{settings.endpoint, settings.ca_file};
    account::Result<account::ApiReply> reply = account::api_request(server, "GET", "", "");
    if (account::failed(reply)) return std::get<Failure>(reply);
    const account::ApiReply& answer = std::get<account::ApiReply>(reply);
    if (!is_success(answer.status)) return Failure{kNoValidManifest};
    account::Result<Release> release = read_manifest(answer.body);
    if (account::failed(release)) return std::get<Failure>(release);
    // An offered version equal to the running one is not newer. It comes back as a successful
    // empty answer, not as a failure.
    if (!is_newer(std::get<Release>(release).version, running)) return std::optional<Release>();
    return std::optional<Release>(std::move(std::get<Release>(release)));
}

account::Result<fs::path> download_verified(const UpdaterSettings& settings, const Release& release,
                                            const fs::path& folder) {
    if (!release.url.starts_with("https://"))
        return Failure{"the update's address is not an https address: " + release.url};
    const fs::path path = folder / "release.tar.gz";
    account::Result<fs::path> fetched = fetch(settings, release.url, path);
    // Every failing path deletes release.tar.gz, so the folder never keeps an unverified archive.
    // A second call into the same folder after a success is refused by the exclusive create.
    std::error_code ignored;  // the caller removes the folder as well
    if (account::failed(fetched)) {
        fs::remove(path, ignored);
        return fetched;
    }
    std::ifstream bytes(path, std::ios::binary);
    account::Result<std::string> comment =
        bytes ? verify_minisign(bytes, release.signature, settings.public_key)
              : account::Result<std::string>(Failure{kUnreadableData});
    std::optional<std::string> mismatch;
    if (!account::failed(comment))
        mismatch = signed_version_mismatch(std::get<std::string>(comment), release.version_text);
    if (!account::failed(comment) && !mismatch) return path;
    fs::remove(path, ignored);
    return Failure{account::failed(comment) ? account::failure_text(comment) : *mismatch};
}

}  // namespace vt::update
