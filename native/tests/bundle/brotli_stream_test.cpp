/*
 * Runs brotli_decompress over the largest embedded asset. It must yield the full plain size
 * whatever starting capacity hint it gets, and must give no value for empty, truncated, over-long
 * or non-brotli input.
 */
#include "bundle/brotli_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bundle/asset_table.h"

namespace vt::bundle {
namespace {

// The largest entry: its stream spans many output blocks.
const Asset& largest_asset() {
    auto table = assets();
    // max_element with a less-than on plain_size picks the first of several equally large entries.
    return *std::max_element(table.begin(), table.end(),
                             [](const Asset& a, const Asset& b) { return a.plain_size < b.plain_size; });
}

TEST(BrotliStream, DecodesWhateverTheFirstCapacity) {
    const Asset& asset = largest_asset();
    // Hints of 0 and 1 make the output grow many times. The compressed size and the exact plain
    // size test a mid-size first guess and an exact one.
    for (std::size_t hint : {std::size_t{0}, std::size_t{1}, asset.brotli.size(), asset.plain_size}) {
        auto bytes = brotli_decompress(asset.brotli, hint);
        ASSERT_TRUE(bytes.has_value()) << hint;
        EXPECT_EQ(bytes->size(), asset.plain_size) << hint;
    }
}

TEST(BrotliStream, BrokenStreamsGiveNothing) {
    const std::string good(largest_asset().brotli);
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 1)},
        {"stray bytes after the end", good + "x"},
        {"not brotli", "<!doctype html><title>plain</title>"},
    };
    for (const auto& [what, stream] : cases) {
        // A stream that decodes completely but has bytes after its end is refused too, not only
        // one that stops early.
        EXPECT_FALSE(brotli_decompress(stream, 16).has_value()) << what;
    }
}

}  // namespace
}  // namespace vt::bundle
