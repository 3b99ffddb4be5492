#pragma once
// Text from outside the program (launch arguments, the environment, device names, file names, D-Bus,
// server replies) may hold any bytes, while JSON, the pages and the settings files take only UTF-8.
// Such text is made valid where it enters a record and again wherever a JSON value becomes text, so a
// stray byte costs one replacement character instead of ending the program.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vt::platform {

// `bytes` with each invalid piece replaced by U+FFFD: one replacement per maximal piece that could
// have begun a well-formed sequence (the Unicode recommendation, which nlohmann's replace follows
// too), so overlong forms, encoded surrogates and truncated sequences all come out the same way.
std::string to_valid_utf8(std::string_view bytes);

// A JSON value as compact text (or indented by `indent` spaces), with invalid UTF-8 in any key or
// string replaced as to_valid_utf8 does instead of throwing. The one way JSON values become text.
std::string dump_text(const nlohmann::json& value, int indent = -1);

}  // namespace vt::platform
