/*
 * Parses semantic-version text into bundle::Version and orders two versions. parse_version cuts
 * off the build part at the first "+", then the pre-release at the first "-" of what remains, and
 * needs exactly three numeric core parts. compare_versions ranks by the three numbers, then by the
 * pre-release, then by the build. The last two go through compare_identifiers, which splits on
 * dots.
 */
#include "update/version_order.h"

#include <charconv>
#include <vector>

namespace vt::update {
namespace {

bool is_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool is_identifier(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum && c != '-') return false;
    }
    return true;
}

std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = text.find('.', start);
        // With no dot left, dot - start is huge and substr stops at the text's end, so it takes
        // the last part. "1..2" gives "1", "" and "2", and "" gives a single empty part; the
        // identifier checks refuse empty parts.
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

std::optional<std::uint64_t> version_number(std::string_view text) {
    // "0" passes but "01" does not. An all-digit text too big for 64 bits, such as
    // 18446744073709551616, makes from_chars report out of range, and the result is none.
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool is_dotted_identifiers(std::string_view text, bool numbers_without_leading_zero) {
    for (std::string_view part : split_dots(text)) {
        if (!is_identifier(part)) return false;
        // Only pre-release parts are held to this rule. Build parts such as "007" pass.
        if (numbers_without_leading_zero && is_digits(part) && part.size() > 1 && part[0] == '0')
            return false;
    }
    return true;
}

// Numeric identifiers rank below alphanumeric ones and compare as numbers; others in ASCII order;
// a longer list ranks above its own prefix.
int compare_identifiers(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> left = split_dots(a);
    const std::vector<std::string_view> right = split_dots(b);
    // For "beta.2" against "beta.10", "beta" ties. Then 2 and 10 are both numbers of different
    // lengths, so the result is -1. "1" ranks below "alpha", and "beta" below "beta.1".
    for (std::size_t i = 0; i < left.size() && i < right.size(); ++i) {
        const bool left_number = is_digits(left[i]);
        const bool right_number = is_digits(right[i]);
        if (left_number != right_number) return left_number ? -1 : 1;
        // Numbers without leading zeros order by length first, then digit by digit, which matches
        // their numeric order without converting them.
        if (left_number && left[i].size() != right[i].size())
            return left[i].size() < right[i].size() ? -1 : 1;
        if (const int order = left[i].compare(right[i]); order != 0) return order < 0 ? -1 : 1;
    }
    if (left.size() == right.size()) return 0;
    return left.size() < right.size() ? -1 : 1;
}

int compare_numbers(std::uint64_t a, std::uint64_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

std::optional<bundle::Version> parse_version(std::string_view text) {
    bundle::Version version;
    if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
        // A build may hold "-", as in 1.2.3+exp-1, because it is cut off before the pre-release is
        // looked for. "1.2.3-rc-1" keeps "rc-1" as its pre-release.
        version.build = text.substr(plus + 1);
        if (!is_dotted_identifiers(version.build, false)) return std::nullopt;
        text = text.substr(0, plus);
    }
    if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
        version.pre = text.substr(dash + 1);
        if (!is_dotted_identifiers(version.pre, true)) return std::nullopt;
        text = text.substr(0, dash);
    }
    const std::vector<std::string_view> core = split_dots(text);
    if (core.size() != 3) return std::nullopt;
    const auto major = version_number(core[0]);
    const auto minor = version_number(core[1]);
    const auto patch = version_number(core[2]);
    if (!major || !minor || !patch) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compare_versions(const bundle::Version& a, const bundle::Version& b) {
    if (const int order = compare_numbers(a.major, b.major)) return order;
    if (const int order = compare_numbers(a.minor, b.minor)) return order;
    if (const int order = compare_numbers(a.patch, b.patch)) return order;
    // With equal numbers, 1.0.0-rc.1 ranks below 1.0.0.
    if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
    if (const int order = compare_identifiers(a.pre, b.pre); !a.pre.empty() && order) return order;
    // Unlike a pre-release, a build part raises the rank: 1.0.0+5 ranks above 1.0.0.
    if (a.build.empty() != b.build.empty()) return a.build.empty() ? -1 : 1;
    return a.build.empty() ? 0 : compare_identifiers(a.build, b.build);
}

bool is_newer(const bundle::Version& offered, const bundle::Version& running) {
    return compare_versions(offered, running) > 0;
}

}  // namespace vt::update
