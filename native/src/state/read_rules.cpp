/*
 * Holds the shared rules that turn a scanned JSON scalar (Found) into a typed field, and the
 * messages that describe a failure. Each convert either stores the value and returns "", or
 * returns a message. The message is "invalid type: <found>, expected <type>" when the kind is
 * wrong, and "invalid value: …" when an integer of the right kind is out of range.
 */
#include "state/read_rules.h"

#include <limits>

#include "state/json_numbers.h"
#include "state/json_write.h"

namespace vt::read_rules {

using Kind = Found::Kind;

std::string describe(const Found& found) {
    switch (found.kind) {
        case Kind::null:
            return "null";
        case Kind::boolean:
            return found.boolean ? "boolean `true`" : "boolean `false`";
        case Kind::negative:
            return "integer `" + std::to_string(found.negative) + "`";
        case Kind::unsigned_integer:
            return "integer `" + std::to_string(found.unsigned_integer) + "`";
        case Kind::floating:
            return "floating point `" + float_for_message(found.floating) + "`";
        case Kind::string:
            return "string " + json_quote(found.string);
        case Kind::sequence:
            return "sequence";
        case Kind::map:
            return "map";
    }
    // Reached only for a kind outside the enum's listed values.
    return "";
}

std::string invalid_type(const Found& found, std::string_view expected) {
    return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Found& found, std::string_view expected) {
    return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

namespace {

bool is_integer(const Found& f) {
    return f.kind == Kind::negative || f.kind == Kind::unsigned_integer;
}

// An integer field: in range gives the value, another integer an invalid value, anything
// else an invalid type.
template <class Int>
std::string convert_integer(const Found& found, Int& out, std::string_view expected) {
    if (!is_integer(found)) return invalid_type(found, expected);
    using Limits = std::numeric_limits<Int>;
    // Example for u32: 5000000000 exceeds the maximum and gives "invalid value: integer
    // `5000000000`, expected u32". A float or a string gives an invalid type instead.
    if (found.kind == Kind::unsigned_integer) {
        if (found.unsigned_integer > static_cast<std::uint64_t>(Limits::max()))
            return invalid_value(found, expected);
        out = static_cast<Int>(found.unsigned_integer);
        return "";
    }
    // A negative integer fits only a signed Int, and only at or above its minimum. So -1 into u32,
    // or -3000000000 into i32, is an invalid value.
    if constexpr (Limits::is_signed) {
        if (found.negative >= static_cast<std::int64_t>(Limits::min())) {
            out = static_cast<Int>(found.negative);
            return "";
        }
    }
    return invalid_value(found, expected);
}

}  // namespace

std::string convert(const Found& found, bool& out) {
    if (found.kind != Kind::boolean) return invalid_type(found, "a boolean");
    out = found.boolean;
    return "";
}

std::string convert(const Found& found, std::string& out) {
    if (found.kind != Kind::string) return invalid_type(found, "a string");
    out = found.string;
    return "";
}

std::string convert(const Found& found, std::uint32_t& out) {
    return convert_integer(found, out, "u32");
}
std::string convert(const Found& found, std::int32_t& out) {
    return convert_integer(found, out, "i32");
}
std::string convert(const Found& found, std::uint64_t& out) {
    return convert_integer(found, out, "u64");
}
std::string convert(const Found& found, std::int64_t& out) {
    return convert_integer(found, out, "i64");
}

// Integers are accepted for a double field too; one beyond 2^53 in magnitude may round to the
// nearest double.
std::string convert(const Found& found, double& out) {
    switch (found.kind) {
        case Kind::floating:
            out = found.floating;
            return "";
        case Kind::negative:
            out = static_cast<double>(found.negative);
            return "";
        case Kind::unsigned_integer:
            out = static_cast<double>(found.unsigned_integer);
            return "";
        default:
            return invalid_type(found, "f64");
    }
}

}  // namespace vt::read_rules
