#include "platform/bounded_json.h"

namespace vt::platform {
namespace {

// Whether arrays and objects in `text` nest deeper than `limit`, counted as a JSON reader sees them:
// brackets inside strings are text. Exact for valid JSON, and invalid text is refused by the parser
// anyway. One pass, so the parser that follows may build its value without watching the depth.
bool nested_deeper_than(std::string_view text, int limit) {
    int depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

// The depth is checked before parsing rather than by a parser callback: nlohmann's callback parser
// looks through the whole enclosing array each time an object in it ends, which made a list of n
// objects (the alarms) cost n² steps.
BoundedJson parse_bounded_json(std::string_view text) {
    if (nested_deeper_than(text, kMaxJsonDepth))
        return {nullptr, "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    // The parser keeps its own stack, so no nesting it accepts can exhaust ours.
    BoundedJson parsed{nlohmann::json::parse(text, nullptr, false), {}};
    if (parsed.value.is_discarded()) {
        parsed.value = nullptr;
        parsed.error = "not JSON";
    }
    return parsed;
}

}  // namespace vt::platform
