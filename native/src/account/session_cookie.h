#pragma once

#include <optional>
#include <string>
#include <vector>

// The session token a reply renews through its Set-Cookie headers.
namespace vt::account {

inline constexpr const char* kSessionCookie = "vt_user";

// The value of the first header, in the order received, that holds only printable ASCII (tab
// allowed) and, trimmed, begins with "vt_user=" (case-sensitive): the text after it up to the
// first ";". None when no header qualifies; it may be present and empty.
std::optional<std::string> session_token_from(const std::vector<std::string>& set_cookie_values);

// Whether the token can go out in a header as it is: no control character, no DEL.
bool token_fits_header(const std::string& token);

}  // namespace vt::account
