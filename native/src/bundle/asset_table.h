#pragma once
// The table generated at build time from web/ (tools/bundle/bundle_gen.cpp).

#include <cstddef>
#include <span>
#include <string_view>

namespace vt::bundle {

struct Asset {
    std::string_view path;    // served path, "/desk/face.js"
    std::string_view brotli;  // one complete brotli stream of the file's exact bytes
    std::size_t plain_size;   // length of the file itself
};

// Every embedded file, sorted by path in byte order so lookups can search it by halves.
std::span<const Asset> assets();

// 'sha256-…' of each script (CRLF read as LF), sorted; kept for a content-security policy,
// which the program does not send.
std::span<const std::string_view> script_digests();

struct WindowIcon {
    int size;              // square, in pixels
    std::string_view png;  // the product mark at that size
};

// The product mark in every size windows may ask for, smallest first.
std::span<const WindowIcon> window_icons();

}  // namespace vt::bundle
