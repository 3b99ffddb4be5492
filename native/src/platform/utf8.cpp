#include "platform/utf8.h"

#include <cstddef>

namespace vt::platform {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// What a first byte allows: the length of its sequence and the range of the second byte, which
// rules out overlong forms, UTF-16 surrogates and code points past U+10FFFF. Length 0: no lead.
struct Lead {
    std::size_t length;
    unsigned char low, high;
};

Lead lead_of(unsigned char c) {
    if (c < 0x80) return {1, 0, 0};
    if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
    if (c == 0xE0) return {3, 0xA0, 0xBF};
    if (c == 0xED) return {3, 0x80, 0x9F};
    if (c >= 0xE1 && c <= 0xEF) return {3, 0x80, 0xBF};
    if (c == 0xF0) return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
    if (c == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

struct Sequence {
    std::size_t size;  // bytes taken, at least one
    bool valid;
};

// The well-formed sequence at `at`, or the longest start of one that is there (at least one byte).
Sequence sequence_at(std::string_view bytes, std::size_t at) {
    const Lead lead = lead_of(static_cast<unsigned char>(bytes[at]));
    if (lead.length == 0) return {1, false};
    for (std::size_t n = 1; n < lead.length; ++n) {
        if (at + n >= bytes.size()) return {n, false};
        const auto c = static_cast<unsigned char>(bytes[at + n]);
        const unsigned char low = n == 1 ? lead.low : 0x80;
        const unsigned char high = n == 1 ? lead.high : 0xBF;
        if (c < low || c > high) return {n, false};
    }
    return {lead.length, true};
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const Sequence sequence = sequence_at(bytes, at);
        if (sequence.valid)
            out.append(bytes.substr(at, sequence.size));
        else
            out.append(kReplacement);
        at += sequence.size;
    }
    return out;
}

std::string dump_text(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vt::platform
