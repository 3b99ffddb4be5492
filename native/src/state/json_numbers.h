#pragma once

#include <string>

// Decimal text of floats, shared by the writers and the readers' messages.
namespace vt {

// The shortest digits that read back as the same finite double: value = 0.<digits> x 10^point.
struct ShortestDecimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; "0" for zero
    int point = 0;
};

ShortestDecimal shortest_decimal(double value);

// The digits written out without exponent, a whole number ending in ".0" ("25.0", "0.0000001").
std::string plain_decimal(const ShortestDecimal& decimal);

// A found float as the readers' messages show it: plain decimal, "NaN", "inf" or "-inf".
std::string float_for_message(double value);

}  // namespace vt
