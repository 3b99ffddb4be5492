#pragma once
// JSON from outside the core (page messages, hand-overs from other launches, server replies, backups).
//
// nlohmann's value is copied, compared and printed by recursion, so a value nested deep enough ends the
// process on its stack. Outside text is therefore refused while it is parsed, before any value exists
// that anything could copy or walk.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vt::platform {

// The deepest nesting of arrays and objects accepted from outside; every reader of outside JSON keeps to it.
inline constexpr int kMaxJsonDepth = 128;

struct BoundedJson {
    nlohmann::json value;
    std::string error;  // empty when `value` holds the whole text
    bool ok() const { return error.empty(); }
};

// Parses `text`; the error is "not JSON" or "nested deeper than 128 levels".
BoundedJson parse_bounded_json(std::string_view text);

}  // namespace vt::platform
