#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vt::bundle {

// The bytes of one complete brotli stream; nothing when the stream is broken, cut short or
// followed by stray bytes. `size_hint` is the first capacity of the result.
std::optional<std::string> brotli_decompress(std::string_view stream, std::size_t size_hint);

}  // namespace vt::bundle
