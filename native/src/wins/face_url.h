#pragma once
// The address of the clock-face page for one look, role and language.

#include <string>
#include <string_view>

#include "state/settings.h"

namespace vt::wins {

// "face.html?role=…&lang=…&h24=…&sec=…&date=…" then "&d=" (a design) or "&face=" (a built-in
// face), "&tz=" when a zone is set, and "&transparent=1" for "mini" or "&embed=1" otherwise.
std::string face_url(const Look& look, std::string_view role, std::string_view lang);

// Every byte outside A-Z a-z 0-9 - _ . ~ as "%XX".
std::string percent_encode(std::string_view text);

// RFC 4648 URL-safe alphabet, no padding.
std::string base64url(std::string_view bytes);

}  // namespace vt::wins
