/*
 * Tests read_manifest, which turns a parsed update manifest into a Release or into a failure
 * carrying fixed text. Each table runs manifests through read_manifest. It checks either the
 * chosen url and version_text, or the text that account::failure_text reads back. The cases cover
 * the order of platform keys, the top-level fallback, version parsing and each missing field.
 */
#include "update/manifest.h"

#include <gtest/gtest.h>

namespace vt::update {
namespace {

using nlohmann::json;

// A complete platform entry shared by several cases; the tests check only its url.
const json kEntry = {{"url", "https://u/a.tar.gz"}, {"signature", "c2ln"}};

TEST(Manifest, FindsThisPlatformsEntryOrTheTopLevelOne) {
    struct Case {
        const char* name;
        json manifest;
        std::string url;
    };
    const Case cases[] = {
        {"platform key",
         {{"version", "0.2.0"}, {"platforms", {{"linux-x86_64", kEntry}}}},
         "https://u/a.tar.gz"},
        {"archive key first",
         {{"version", "0.2.0"},
          {"platforms",
           {{"linux-x86_64", kEntry}, {"linux-x86_64-tar", {{"url", "https://u/t"}, {"signature", "s"}}}}}},
         "https://u/t"},
        {"top level", {{"version", "0.2.0"}, {"url", "https://u/top"}, {"signature", "s"}}, "https://u/top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        account::Result<Release> release = read_manifest(c.manifest);
        ASSERT_FALSE(account::failed(release)) << account::failure_text(release);
        EXPECT_EQ(std::get<Release>(release).url, c.url);
        EXPECT_EQ(std::get<Release>(release).version_text, "0.2.0");
    }
    // Extra fields such as notes and pub_date do not stop the read, and the part after the hyphen
    // lands in version.pre.
    const json with_notes = {{"version", "1.0.0-rc.1"},
                             {"notes", "n"},
                             {"pub_date", "2026-01-01T00:00:00Z"},
                             {"platforms", {{"linux-x86_64", kEntry}}}};
    EXPECT_EQ(std::get<Release>(read_manifest(with_notes)).version.pre, "rc.1");
}

TEST(Manifest, EachFaultHasItsText) {
    const std::string no_platform =
        "None of the fallback platforms `[linux-x86_64-tar, linux-x86_64]` were found in the response "
        "`platforms` object";
    struct Case {
        json manifest;
        std::string text;
    };
    // A non-object, a missing version, or a version that is not a parsable string all share
    // kNoValidManifest; the null case stands for a reply that did not parse as JSON.
    const Case cases[] = {
        {json::array(), kNoValidManifest},
        {json(nullptr), kNoValidManifest},  // what a reply that is not JSON reads as
        {{{"platforms", {{"linux-x86_64", kEntry}}}}, kNoValidManifest},
        {{{"version", "one"}, {"platforms", {{"linux-x86_64", kEntry}}}}, kNoValidManifest},
        {{{"version", 2}, {"platforms", {{"linux-x86_64", kEntry}}}}, kNoValidManifest},
        {{{"version", "0.2.0"}, {"platforms", {{"windows-x86_64", kEntry}}}}, no_platform},
        {{{"version", "0.2.0"}, {"platforms", json::array()}}, no_platform},
        {{{"version", "0.2.0"}, {"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
         "the `url` field was not set on the updater response"},
        {{{"version", "0.2.0"}, {"platforms", {{"linux-x86_64", {{"url", "https://u"}}}}}},
         "the `signature` field was not set on the updater response"},
        {{{"version", "0.2.0"}, {"url", "https://u"}},
         "the `signature` field was not set on the updater response"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest.dump());
        account::Result<Release> release = read_manifest(c.manifest);
        ASSERT_TRUE(account::failed(release));
        EXPECT_EQ(account::failure_text(release), c.text);
    }
    // With an explicit list of one platform, the text names that platform alone rather than the
    // bracketed fallback list.
    EXPECT_EQ(account::failure_text(
                  read_manifest({{"version", "0.2.0"}, {"platforms", json::object()}}, {"linux-aarch64"})),
              "the platform `linux-aarch64` was not found in the response `platforms` object");
}

}  // namespace
}  // namespace vt::update
