#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

// Whole JSON documents from outside the core (the product server's replies), read by the same
// text rules as the settings files: no byte-order mark, "-0" is a float, a repeated key keeps
// its last value, nesting deeper than 128 is refused before anything walks the value.
namespace vt {

// The document's value, or none when the text is not one JSON value by those rules.
std::optional<nlohmann::json> read_json_document(std::string_view text);

}  // namespace vt
