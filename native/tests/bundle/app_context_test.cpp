/*
 * Checks the bundled app context: how a Version prints, that this build's version matches the
 * project's, the product and package fields, the updater endpoint and its public key file, the
 * window icons' PNG sizes, and the capability granted to pages. Each test builds a fresh context
 * with build_app_context() and reads one part of it. Its asset and digest fields are compared
 * against what assets() and script_digests() return.
 */
#include "bundle/app_context.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace vt::bundle {
namespace {

// Decodes padded standard base64 with libsodium and returns an empty string when the text is
// rejected, so a bad input and an empty one look the same to callers. The buffer is sized to the
// text's length, which is never smaller than the decoded length.
std::string from_base64(const std::string& text) {
    std::vector<unsigned char> bytes(text.size());
    size_t length = 0;
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return {};
    }
    // Only the first `length` bytes were written, so the rest of the buffer is cut off.
    return {bytes.begin(), bytes.begin() + static_cast<long>(length)};
}

TEST(Version, TextJoinsTheParts) {
    // Each case is major, minor, patch, pre-release and build. A non-empty pre-release follows a
    // '-', and a non-empty build follows a '+', in that order.
    const std::pair<Version, const char*> cases[] = {
        {{0, 1, 0, "", ""}, "0.1.0"},
        {{1, 20, 300, "beta.2", ""}, "1.20.300-beta.2"},
        {{1, 0, 0, "", "abc.7"}, "1.0.0+abc.7"},
        {{2, 0, 1, "rc.1", "linux"}, "2.0.1-rc.1+linux"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(to_string(v), text);
}

TEST(Version, ThisBuildIs010LikeTheProject) {
    EXPECT_EQ(to_string(version()), "0.1.0");
    // The literal and the VT_PROJECT_VERSION macro are both checked, so they must change together.
    EXPECT_EQ(to_string(version()), VT_PROJECT_VERSION);
}

TEST(AppContext, NamesTheProduct) {
    auto ctx = build_app_context();
    EXPECT_EQ(ctx.config.product_name, "Vellumtide");
    EXPECT_EQ(ctx.config.identifier, "com.vellumtide.desktop");
    EXPECT_EQ(to_string(ctx.config.version), "0.1.0");
    EXPECT_EQ(ctx.config.pages_folder, "../web");
    EXPECT_EQ(ctx.package.name, "Vellumtide");
    EXPECT_EQ(to_string(ctx.package.version), "0.1.0");
    EXPECT_EQ(ctx.package.description, "Vellumtide desktop");
    EXPECT_EQ(ctx.package.package_name, "vellumtide-desktop");
    // The same data() shows the context views the table assets() returns. For the digests only the
    // counts are compared.
    EXPECT_EQ(ctx.assets.data(), assets().data());
    EXPECT_EQ(ctx.script_digests.size(), script_digests().size());
}

TEST(AppContext, UpdaterKeyIsAMinisignPublicKeyFile) {
    const auto updater = build_app_context().config.updater;
    // The ASSERT stops the test before endpoints[0] is read if the list does not hold exactly one
    // entry.
    ASSERT_EQ(updater.endpoints.size(), 1u);
    EXPECT_TRUE(updater.endpoints[0].starts_with("https://"));
    EXPECT_TRUE(updater.endpoints[0].ends_with("/latest.json"));
    EXPECT_EQ(updater.install_mode, "passive");

    // 152 characters are 38 base64 groups, which hold 113 bytes. These are the 39-byte comment
    // prefix, a 16-digit key id and a newline (56), then the 56 base64 characters of the 42-byte
    // key and a newline (57).
    ASSERT_EQ(updater.public_key.size(), 152u);
    const std::string file = from_base64(updater.public_key);
    const std::string comment = "untrusted comment: minisign public key ";
    ASSERT_TRUE(file.starts_with(comment)) << file;
    const auto newline = file.find('\n');
    ASSERT_NE(newline, std::string::npos);
    // The key id is whatever lies between the prefix and the first newline. It is checked against
    // the id bytes inside the key below.
    const std::string key_id = file.substr(comment.size(), newline - comment.size());
    const std::string key_line = file.substr(newline + 1);
    // The trailing newline is required and is stripped before the key line is decoded.
    ASSERT_TRUE(key_line.ends_with("\n"));

    // The key line: "Ed", the key id (little-endian), the 32-byte Ed25519 key.
    const std::string key = from_base64(key_line.substr(0, key_line.size() - 1));
    // 2 + 8 + 32 = 42. The ASSERT keeps the reads up to key[9] in bounds when decoding fails or
    // gives a short key.
    ASSERT_EQ(key.size(), 42u);
    EXPECT_EQ(key.substr(0, 2), "Ed");
    std::uint64_t id = 0;
    // Bytes 2 to 9 hold the id least significant first, so walking from byte 9 down and shifting
    // left makes byte 9 the top byte. For example, byte 2 = 0x01 with the rest zero gives id 1.
    for (int i = 9; i >= 2; --i) id = id << 8 | static_cast<unsigned char>(key[i]);
    char id_text[17];
    // Prints the id as 16 upper-case hex digits with leading zeros, so id 1 gives
    // 0000000000000001. The 17th char holds the terminator.
    std::snprintf(id_text, sizeof id_text, "%016" PRIX64, id);
    EXPECT_EQ(key_id, id_text);
}

TEST(AppContext, WindowIconsAreTheMarkAtEachSize) {
    const auto icons = build_app_context().config.window_icons;
    std::vector<int> sizes;
    for (const auto& icon : icons) {
        sizes.push_back(icon.size);
        // 24 bytes cover the 8-byte signature and the IHDR chunk's length, type, width and height
        // fields, so be32(20) stays inside the string.
        ASSERT_GE(icon.png.size(), 24u);
        EXPECT_EQ(icon.png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        // Reads four bytes at `at` as a big-endian number, the byte order PNG uses for the IHDR
        // width at offset 16 and height at offset 20.
        auto be32 = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(icon.png[i]);
            return v;
        };
        EXPECT_EQ(be32(16), static_cast<std::uint32_t>(icon.size)) << "width of the " << icon.size << " icon";
        EXPECT_EQ(be32(20), static_cast<std::uint32_t>(icon.size))
            << "height of the " << icon.size << " icon";
    }
    // The sizes must come in exactly this order, so a missing, extra or reordered icon fails here.
    EXPECT_EQ(sizes, (std::vector<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(AppContext, PagesGetOnlyTheOperationsTheyUse) {
    const auto cap = build_app_context().capability;
    EXPECT_EQ(cap.identifier, "vellumtide-desktop");
    EXPECT_EQ(cap.origin, "vellumtide://app");
    EXPECT_EQ(cap.windows, (std::vector<std::string>{"*"}));
    EXPECT_EQ(cap.open_url_scope, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
    std::vector<std::string> granted;
    // Flattens each permission set into "area:operation" strings in set order. The comparison
    // therefore checks which operations are granted and their order, and any extra grant fails.
    for (const auto& set : cap.permissions) {
        for (const auto& op : set.operations) granted.push_back(set.area + ":" + op);
    }
    EXPECT_EQ(granted, (std::vector<std::string>{"event:listen", "event:window.listen", "window:minimize",
                                                 "window:toggleMaximize", "window:close",
                                                 "window:startDragging", "opener:openUrl"}));
}

}  // namespace
}  // namespace vt::bundle
