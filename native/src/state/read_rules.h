#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The kinds of JSON value a reader can meet, how a message names them, and the rules that
// turn a scalar into a field of each type. Shared by the text and the value readers.
namespace vt::read_rules {

struct Found {
    enum class Kind { null, boolean, negative, unsigned_integer, floating, string, sequence, map };
    Kind kind = Kind::null;
    bool boolean = false;
    std::int64_t negative = 0;           // an integer below zero
    std::uint64_t unsigned_integer = 0;  // an integer from zero up
    double floating = 0;
    std::string string;
};

// "null", "boolean `true`", "integer `-1`", "floating point `25.0`", "string \"x\"", "sequence", "map".
std::string describe(const Found& found);

std::string invalid_type(const Found& found, std::string_view expected);
std::string invalid_value(const Found& found, std::string_view expected);

// Each conversion stores the field value and returns "", or returns the message of the failure.
std::string convert(const Found& found, bool& out);
std::string convert(const Found& found, std::string& out);
std::string convert(const Found& found, std::uint32_t& out);
std::string convert(const Found& found, std::int32_t& out);
std::string convert(const Found& found, std::uint64_t& out);
std::string convert(const Found& found, std::int64_t& out);
std::string convert(const Found& found, double& out);

}  // namespace vt::read_rules
