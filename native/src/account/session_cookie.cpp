/*
 * Takes the session token out of a reply's Set-Cookie values, and checks that a token can be sent
 * back in a Cookie header.
 */
#include "account/session_cookie.h"

#include <string_view>

namespace vt::account {
namespace {

bool printable_or_tab(unsigned char c) {
    return c == '\t' || (c >= 32 && c <= 126);
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> session_token_from(const std::vector<std::string>& set_cookie_values) {
    const std::string prefix = std::string(kSessionCookie) + "=";
    for (const std::string& raw : set_cookie_values) {
        bool printable = true;
        // One byte outside printable ASCII, such as a CR inside the value or a UTF-8 byte, rules
        // out the whole header.
        for (char c : raw) printable = printable && printable_or_tab(static_cast<unsigned char>(c));
        if (!printable) continue;
        std::string_view value = trimmed(raw);
        if (!value.starts_with(prefix)) continue;
        value.remove_prefix(prefix.size());
        // " vt_user=abc; Path=/" gives "abc"; "vt_user=" gives an empty string, which still ends
        // the search.
        return std::string(value.substr(0, value.find(';')));
    }
    return std::nullopt;
}

bool token_fits_header(const std::string& token) {
    for (char c : token) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes of 128 and above pass here, though session_token_from would not accept them from a
        // reply.
        if ((byte < 32 && byte != '\t') || byte == 127) return false;
    }
    return true;
}

}  // namespace vt::account
