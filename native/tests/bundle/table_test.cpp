// The embedded table holds exactly web/, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "bundle/asset_table.h"
#include "bundle/serve.h"

namespace vt::bundle {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Table, HoldsEveryFileOfDistWithItsExactBytes) {
    const fs::path web = VT_WEB_DIR;
    std::set<std::string> on_disk;
    for (const auto& item : fs::recursive_directory_iterator(web)) {
        if (!item.is_regular_file()) continue;
        // Turns each file into a table key: '/' plus its path under web with forward slashes, the
        // form lookup() expects.
        const std::string path = "/" + item.path().lexically_relative(web).generic_string();
        on_disk.insert(path);
        auto bytes = lookup(path);
        ASSERT_TRUE(bytes.has_value()) << path;
        // The comparison is inside EXPECT_TRUE, so a mismatch reports only the path, not the file
        // contents.
        EXPECT_TRUE(*bytes == read_bytes(item.path())) << path << " differs from the file on disk";
    }
    std::set<std::string> in_table;
    for (const auto& asset : assets()) in_table.emplace(asset.path);
    // The sets are compared both ways, so every table entry must also exist on disk, not only the
    // reverse.
    EXPECT_EQ(in_table, on_disk);
    // The fixed count fails whenever a file is added to or removed from web, so it must be updated
    // along with them.
    EXPECT_EQ(in_table.size(), 91u);
}

TEST(Table, IsSortedByPathSoLookupsCanSearchByHalves) {
    auto table = assets();
    EXPECT_TRUE(std::adjacent_find(table.begin(), table.end(), [](const Asset& a, const Asset& b) {
                    // Using >= also rejects duplicates, so paths must be strictly increasing,
                    // which is the precondition for a binary search.
                    return a.path >= b.path;
                }) == table.end());
}

TEST(Table, DigestsEveryScriptInSortedOrder) {
    auto js = std::count_if(assets().begin(), assets().end(),
                            [](const Asset& a) { return a.path.ends_with(".js"); });
    auto digests = script_digests();
    // There is one digest per .js entry. Digests are sorted as strings, not in table order.
    ASSERT_EQ(static_cast<long>(digests.size()), js);
    EXPECT_TRUE(std::is_sorted(digests.begin(), digests.end()));
    for (auto d : digests) {
        // 53 characters are the quote and "sha256-" (8), the 44 base64 characters of a 32-byte
        // hash ending in '=', and the closing quote.
        EXPECT_EQ(d.size(), 53u) << d;
        EXPECT_TRUE(d.starts_with("'sha256-") && d.ends_with("='")) << d;
    }
}

}  // namespace
}  // namespace vt::bundle
