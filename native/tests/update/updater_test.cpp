#include "update/updater.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../account/stand_in.h"
#include "fixtures.h"
#include "update/minisign.h"
#include "update/version_order.h"

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::fixture;
using testing::fixture_base64;

struct UpdaterTest : ::testing::Test {
    UpdaterTest() { fs::create_directories(folder); }
    ~UpdaterTest() override { fs::remove_all(folder); }

    UpdaterSettings settings() const {
        return {stand_in.address(stand_in.port()) + "/latest.json", fixture_base64("signer.pub"),
                stand_in.server().ca_file};
    }
    std::string url(const std::string& path) const { return stand_in.address(stand_in.port()) + path; }

    static json manifest(const std::string& version, const json& entry) {
        // A manifest offering one entry under the linux-x86_64 key; the failure text in
        // ACheckThatFailsGivesItsText shows linux-x86_64-tar is looked up before it.
        return {{"version", version}, {"platforms", {{"linux-x86_64", entry}}}};
    }
    json signed_entry(const std::string& signature_fixture) const {
        return {{"url", url("/release.bin")}, {"signature", fixture_base64(signature_fixture)}};
    }

    account::Result<std::optional<Release>> check(const json& served) {
        stand_in.routes({{"GET /latest.json", {{"body", served}}}});
        return check_for_release(settings(), *parse_version("0.1.0"));
    }

    std::vector<std::string> files_left() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
        return names;
    }

    account::testing::StandInServer stand_in;
    fs::path folder = fs::temp_directory_path() / ("vt-update-download-" + std::to_string(::getpid()));
};

TEST_F(UpdaterTest, OffersOnlyAHigherVersion) {
    const json entry = signed_entry("release.bin.ed.minisig");
    // Only versions above 0.1.0 are offered. Equal, lower, and a pre-release of 0.1.0 itself are
    // refused, while 0.2.0-beta.1 wins on its higher minor.
    const std::pair<const char*, bool> cases[] = {
        {"0.1.0", false}, {"0.0.9", false}, {"0.1.0-beta.1", false}, {"0.2.0-beta.1", true}, {"0.1.1", true}};
    for (const auto& [version, offered] : cases) {
        SCOPED_TRACE(version);
        auto found = check(manifest(version, entry));
        ASSERT_FALSE(account::failed(found)) << account::failure_text(found);
        const auto& release = std::get<std::optional<Release>>(found);
        ASSERT_EQ(release.has_value(), offered);
        if (offered) {
            EXPECT_EQ(release->version_text, version);
        }
    }
    // Confirms that the check reached the configured endpoint path.
    EXPECT_EQ(stand_in.requests().back()["path"], "/latest.json");
}

TEST_F(UpdaterTest, ACheckThatFailsGivesItsText) {
    const std::string no_platform =
        "None of the fallback platforms `[linux-x86_64-tar, linux-x86_64]` were found in the response "
        "`platforms` "
        "object";
    // Each case is a route for /latest.json: an unparseable raw body, a valid body behind status
    // 500, a manifest without this platform, and an entry lacking its signature.
    const std::pair<json, std::string> cases[] = {
        {{{"raw", "<html>down for maintenance</html>"}}, kNoValidManifest},
        {{{"status", 500}, {"body", manifest("0.2.0", signed_entry("release.bin.ed.minisig"))}},
         kNoValidManifest},
        {{{"body", {{"version", "0.2.0"}, {"platforms", {{"windows-x86_64", {}}}}}}}, no_platform},
        {{{"body", manifest("0.2.0", {{"url", url("/release.bin")}})}},
         "the `signature` field was not set on the updater response"},
    };
    for (const auto& [route, text] : cases) {
        SCOPED_TRACE(route.dump());
        stand_in.routes({{"GET /latest.json", route}});
        auto found = check_for_release(settings(), *parse_version("0.1.0"));
        ASSERT_TRUE(account::failed(found));
        EXPECT_EQ(account::failure_text(found), text);
    }
    // An unreachable server has no fixed message, only a text that begins with "network: ".
    UpdaterSettings down = settings();
    down.endpoint = stand_in.unreachable().base + "/latest.json";
    auto found = check_for_release(down, *parse_version("0.1.0"));
    ASSERT_TRUE(account::failed(found));
    EXPECT_TRUE(account::failure_text(found).starts_with("network: ")) << account::failure_text(found);
}

TEST_F(UpdaterTest, DownloadsAndVerifiesTheArchive) {
    stand_in.routes({{"GET /release.bin", {{"file", std::string(VT_TEST_DATA) + "/fixtures/release.bin"}}}});
    const Release release{*parse_version("0.2.0"), "0.2.0", url("/release.bin"),
                          fixture_base64("release.bin.legacy.minisig")};
    // On success the archive comes back as a path inside folder.
    account::Result<fs::path> archive = download_verified(settings(), release, folder);
    ASSERT_FALSE(account::failed(archive)) << account::failure_text(archive);
    std::ifstream in(std::get<fs::path>(archive), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fixture("release.bin"));
    // The kept archive is readable and writable by its owner alone.
    EXPECT_EQ(fs::status(std::get<fs::path>(archive)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    // The download asks for raw bytes through its Accept header.
    EXPECT_EQ(stand_in.header(stand_in.requests().back(), "accept"), "application/octet-stream");
}

TEST_F(UpdaterTest, AnArchiveThatFailsIsNotKept) {
    std::string flipped = fixture("release.bin");
    // Flips one bit of byte 1500, so the length stays the same but the content no longer matches
    // the signature.
    flipped[1500] = static_cast<char>(flipped[1500] ^ 0x04);
    // Written beside the download folder, not inside it, so files_left() sees only what
    // download_verified leaves.
    const fs::path flipped_file = folder.parent_path() / ("vt-flipped-" + std::to_string(::getpid()));
    std::ofstream(flipped_file, std::ios::binary) << flipped;
    stand_in.routes({{"GET /release.bin", {{"file", std::string(VT_TEST_DATA) + "/fixtures/release.bin"}}},
                     {"GET /flipped.bin", {{"file", flipped_file.string()}}},
                     {"GET /gone.bin", {{"status", 404}, {"raw", "gone"}}}});
    // The same server reached over plain http, which must be refused with its address in the text.
    const std::string http = "http://127.0.0.1:" + std::to_string(stand_in.port()) + "/release.bin";
    // The release.bin.old.minisig signature names 0.0.9 while the release announces 0.2.0, and
    // this mismatch must be refused.
    const std::string signed_for_old =
        "The update was signed for version 0.0.9 but the update endpoint announced version 0.2.0. The "
        "endpoint "
        "response may have been tampered with to force installing a different release.";
    struct Case {
        std::string url, signature, text;
    };
    const Case cases[] = {
        {url("/gone.bin"), "release.bin.ed.minisig", "Download request failed with status: 404"},
        {url("/flipped.bin"), "release.bin.ed.minisig", kVerificationFailed},
        {url("/release.bin"), "release.bin.other.minisig", kOtherKey},
        {url("/release.bin"), "release.bin.old.minisig", signed_for_old},
        {http, "release.bin.ed.minisig", "the update's address is not an https address: " + http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.signature);
        const Release release{*parse_version("0.2.0"), "0.2.0", c.url, fixture_base64(c.signature)};
        account::Result<fs::path> archive = download_verified(settings(), release, folder);
        ASSERT_TRUE(account::failed(archive));
        EXPECT_EQ(account::failure_text(archive), c.text);
        // Nothing stays in folder after any failure, including a bad signature over a file that
        // downloaded completely.
        EXPECT_TRUE(files_left().empty());
    }
    // Removed by hand, because the fixture destructor clears only folder, not this file beside it.
    fs::remove(flipped_file);
}

}  // namespace
}  // namespace vt::update
