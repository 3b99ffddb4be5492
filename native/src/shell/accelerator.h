#pragma once
// Reading accelerator texts such as "CommandOrControl+Alt+C".

#include <optional>
#include <string_view>

#include "platform/shortcuts.h"

namespace vt::shell {

// Modifier names and one key joined by "+", each part trimmed, names in any letter case.
// Modifiers: CommandOrControl (Control here), Control/Ctrl, Alt/Option, Shift, Super/Meta/Command.
// Keys: A-Z, 0-9, F1-F24, arrows, Space, Home, End, PageUp, PageDown, Insert, Delete, Escape,
// Enter, Tab, Backspace and a few punctuation names. None for anything else, for a text without
// a key or with two keys.
std::optional<platform::Accelerator> parse_accelerator(std::string_view text);

}  // namespace vt::shell
