#include "platform/bounded_json.h"

namespace vt::platform {

BoundedJson parse_bounded_json(std::string_view text) {
    using Event = nlohmann::json::parse_event_t;
    bool too_deep = false;
    // The parser itself keeps its own stack; the callback drops every container below the bound, so no
    // deep value is ever built.
    auto within_bound = [&too_deep](int depth, Event event, nlohmann::json&) {
        if ((event == Event::object_start || event == Event::array_start) && depth >= kMaxJsonDepth) {
            too_deep = true;
            return false;
        }
        return true;
    };
    BoundedJson parsed{nlohmann::json::parse(text, within_bound, false), {}};
    if (too_deep) {
        parsed.value = nullptr;
        parsed.error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    } else if (parsed.value.is_discarded()) {
        parsed.value = nullptr;
        parsed.error = "not JSON";
    }
    return parsed;
}

}  // namespace vt::platform
