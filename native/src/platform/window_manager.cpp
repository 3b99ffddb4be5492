/*
 * Tells from a window manager's announced name whether it shows windows in X's stacking order, by
 * a case-blind prefix test.
 */
#include "platform/window_manager.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vt::platform {

bool stacking_on_screen(std::string_view wm_name) {
    std::string lower(wm_name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 2> kOwnStacking = {"wlroots", "weston"};
    // rfind at position 0 tests for a prefix: "Weston WM" lowers to "weston wm", which starts with
    // "weston", so the answer is false.
    return std::none_of(kOwnStacking.begin(), kOwnStacking.end(),
                        [&](std::string_view prefix) { return lower.rfind(prefix, 0) == 0; });
}

}  // namespace vt::platform
