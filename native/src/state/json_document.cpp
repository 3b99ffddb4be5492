/*
 * Builds an nlohmann::json tree from JSON text by walking a json_text::TextSource. read_value asks
 * the source for the shape at the cursor, recurses into object members and array elements, and
 * passes every other value through scalar_value. read_json_document then allows only whitespace
 * after the value and turns any ReadFailure thrown along the way, including the EOF error for
 * empty text, into an empty optional.
 */
#include "state/json_document.h"

#include <cstdint>

#include "state/json_text.h"

namespace vt {
namespace {

using json_text::Shape;
using json_text::TextSource;
using read_rules::Found;

// Negatives stay signed and non-negative integers unsigned, as the scanner classified them; any
// kind not listed here becomes JSON null.
nlohmann::json scalar_value(const Found& found) {
    switch (found.kind) {
        case Found::Kind::boolean:
            return found.boolean;
        case Found::Kind::negative:
            return found.negative;
        case Found::Kind::unsigned_integer:
            return found.unsigned_integer;
        case Found::Kind::floating:
            return found.floating;
        case Found::Kind::string:
            return found.string;
        default:
            return nullptr;
    }
}

// Recursion is bounded: the source refuses to enter a container past its depth limit.
nlohmann::json read_value(TextSource& source) {
    switch (source.shape()) {
        case Shape::object: {
            nlohmann::json out = nlohmann::json::object();
            // Assigning through operator[] is what lets a repeated key overwrite the value stored
            // for it earlier.
            source.for_each_member(
                [&](std::string_view key, TextSource& value) { out[std::string(key)] = read_value(value); });
            return out;
        }
        case Shape::array: {
            nlohmann::json out = nlohmann::json::array();
            source.for_each_element(
                SIZE_MAX, [&](std::size_t, TextSource& element) { out.push_back(read_value(element)); });
            return out;
        }
        default:
            return scalar_value(source.take_scalar());
    }
}

}  // namespace

std::optional<nlohmann::json> read_json_document(std::string_view text) {
    try {
        TextSource source(text);
        nlohmann::json value = read_value(source);
        source.expect_end();
        return value;
    } catch (const json_text::ReadFailure&) {
        return std::nullopt;
    }
}

}  // namespace vt
