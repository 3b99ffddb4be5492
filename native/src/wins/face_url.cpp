/*
 * Builds the clock-face page address for a look, role and language as a query string. Flags become
 * "1" or "0". A design stored after "d:" is carried as a link code, and a time zone is
 * percent-encoded so its bytes arrive as literal query characters.
 */
#include "wins/face_url.h"

#include <algorithm>

namespace vt::wins {

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high nibble comes first, then the low one, so the byte 0x2F becomes "%2F".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string base64url(std::string_view bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Each whole group of three bytes becomes four characters. The loop stops with 0, 1 or 2 bytes
    // left over.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(n >> shift) & 63];
    }
    // A 1-byte tail gives two characters and a 2-byte tail gives three, with no '=' padding. For
    // example, "ab" (0x61 0x62) makes n = 0x616200, which gives "YWI".
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        if (rest == 2) out += kAlphabet[(n >> 6) & 63];
    }
    return out;
}

std::string face_url(const Look& look, std::string_view role, std::string_view lang) {
    const auto flag = [](bool on) { return on ? "1" : "0"; };
    std::string url = "face.html?role=" + std::string(role) + "&lang=" + std::string(lang);
    url += std::string("&h24=") + flag(look.h24) + "&sec=" + flag(look.sec) + "&date=" + flag(look.date);
    std::string_view face = look.face;
    if (face.size() >= 2 && face.substr(0, 2) == "d:") {
        // A code that already starts with 'j' or 'z' passes through unchanged. Anything else, an
        // empty code included, is base64url-encoded behind a "j", so "d:" alone gives "&d=j".
        std::string_view code = face.substr(2);
        // Plain JSON after "d:" travels as a plain-JSON link code.
        std::string value =
            !code.empty() && (code[0] == 'j' || code[0] == 'z') ? std::string(code) : "j" + base64url(code);
        url += "&d=" + percent_encode(value);
    } else if (std::find(BUILTIN_FACES.begin(), BUILTIN_FACES.end(), face) != BUILTIN_FACES.end()) {
        url += "&face=" + std::string(face);
    }
    if (!look.tz.empty()) url += "&tz=" + percent_encode(look.tz);
    // Every address ends with exactly one of these two flags, chosen by role alone.
    url += role == "mini" ? "&transparent=1" : "&embed=1";
    return url;
}

}  // namespace vt::wins
