/*
 * Turns finite doubles into decimal text without an exponent. shortest_decimal takes the shortest
 * round-trip scientific form from std::to_chars and splits it into sign, significant digits and
 * point position. plain_decimal lays those parts out with zeros and a point, and float_for_message
 * adds spellings for NaN and the infinities.
 */
#include "state/json_numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vt {

ShortestDecimal shortest_decimal(double value) {
    ShortestDecimal out;
    out.negative = std::signbit(value);
    // Zero bypasses to_chars; -0.0 keeps negative set and so prints as "-0.0".
    if (value == 0) {
        out.digits = "0";
        out.point = 1;
        return out;
    }
    // Shortest round-trip scientific form: "d.ddde±x".
    char buffer[64];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const auto e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') out.digits += c;
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    int exponent = 0;
    std::string_view exp_text = text.substr(e + 1);
    if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
    std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
    // d.ddd x 10^e equals 0.dddd x 10^(e+1); for 1234.5 the text "1.2345e+03" gives digits "12345"
    // and point 4.
    out.point = exponent + 1;
    return out;
}

std::string plain_decimal(const ShortestDecimal& d) {
    const int n = static_cast<int>(d.digits.size());
    std::string out = d.negative ? "-" : "";
    // Digits "1" with point -6 give "0.0000001", digits "25" with point 2 give "25.0", and digits
    // "314" with point 1 give "3.14".
    if (d.point <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-d.point), '0') + d.digits;
    } else if (d.point >= n) {
        out += d.digits + std::string(static_cast<std::size_t>(d.point - n), '0') + ".0";
    } else {
        out += d.digits.substr(0, static_cast<std::size_t>(d.point)) + "." +
               d.digits.substr(static_cast<std::size_t>(d.point));
    }
    return out;
}

std::string float_for_message(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return plain_decimal(shortest_decimal(value));
}

}  // namespace vt
