#include "platform/launcher.h"

#include <array>

namespace vt::platform {

bool is_openable_url(std::string_view url) {
    static constexpr std::array<std::string_view, 4> allowed = {"mailto:", "tel:", "http://", "https://"};
    for (std::string_view prefix : allowed) {
        // Schemes compare without regard to case ("HTTPS://" is the same address).
        if (url.size() <= prefix.size()) continue;
        bool same = true;
        for (size_t i = 0; i < prefix.size() && same; ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == prefix[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace vt::platform
