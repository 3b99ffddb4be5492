/*
 * Parses accelerator text into a modifier bit mask and one X keysym name. parse_accelerator splits
 * the text on '+', trims and upper-cases each part, and tries it first as a modifier and then as a
 * key. For that reason both lookup tables hold only upper-case names.
 */
#include "shell/accelerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace vt::shell {

namespace {

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::optional<unsigned> modifier_of(const std::string& name) {
    // Several spellings map to one bit, so repeating a modifier or naming two aliases, as in
    // "Ctrl+Control", only sets the same bit again.
    static const std::array<std::pair<std::string_view, unsigned>, 13> kModifiers{{
        {"COMMANDORCONTROL", platform::kControl},
        {"COMMANDORCTRL", platform::kControl},
        {"CMDORCTRL", platform::kControl},
        {"CMDORCONTROL", platform::kControl},
        {"CONTROL", platform::kControl},
        {"CTRL", platform::kControl},
        {"ALT", platform::kAlt},
        {"OPTION", platform::kAlt},
        {"SHIFT", platform::kShift},
        {"SUPER", platform::kSuper},
        {"META", platform::kSuper},
        {"COMMAND", platform::kSuper},
        {"CMD", platform::kSuper},
    }};
    for (const auto& [text, bit] : kModifiers) {
        if (name == text) return bit;
    }
    return std::nullopt;
}

// The X keysym name of a key name, or empty when the name is no key.
std::string keysym_of(const std::string& name) {
    // Parts arrive upper-cased, and a single letter becomes its lower-case keysym: "C" gives "c".
    // A lone "F" is therefore the letter key.
    if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(name[0]))));
    }
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0]))) return name;
    // "F" followed by one or two digits: "F5" and "F24" pass, while "F0", "F25" and "F05" give
    // empty. The leading-zero test keeps "F05" from passing as "F5".
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' &&
        std::all_of(name.begin() + 1, name.end(), [](unsigned char c) { return std::isdigit(c); })) {
        int n = std::stoi(name.substr(1));
        if (n >= 1 && n <= 24 && name[1] != '0') return "F" + std::to_string(n);
        return {};
    }
    // Names are matched after upper-casing, so "PageUp" arrives as "PAGEUP" and maps to the keysym
    // "Prior".
    static const std::array<std::pair<std::string_view, std::string_view>, 28> kKeys{{
        {"UP", "Up"},           {"ARROWUP", "Up"},       {"DOWN", "Down"},
        {"ARROWDOWN", "Down"},  {"LEFT", "Left"},        {"ARROWLEFT", "Left"},
        {"RIGHT", "Right"},     {"ARROWRIGHT", "Right"}, {"SPACE", "space"},
        {"HOME", "Home"},       {"END", "End"},          {"PAGEUP", "Prior"},
        {"PAGEDOWN", "Next"},   {"INSERT", "Insert"},    {"DELETE", "Delete"},
        {"ESCAPE", "Escape"},   {"ESC", "Escape"},       {"ENTER", "Return"},
        {"RETURN", "Return"},   {"TAB", "Tab"},          {"BACKSPACE", "BackSpace"},
        {"MINUS", "minus"},     {"EQUAL", "equal"},      {"COMMA", "comma"},
        {"PERIOD", "period"},   {"SLASH", "slash"},      {"SEMICOLON", "semicolon"},
        {"BACKQUOTE", "grave"},
    }};
    for (const auto& [text, keysym] : kKeys) {
        if (name == text) return std::string(keysym);
    }
    return {};
}

}  // namespace

// For example, "CommandOrControl+Alt+C" gives the modifiers kControl|kAlt and the key "c".
std::optional<platform::Accelerator> parse_accelerator(std::string_view text) {
    platform::Accelerator accelerator;
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find('+', start);
        // For the last part, end is npos, and substr with npos takes the rest of the text.
        std::string part = upper(trim(text.substr(start, end == std::string_view::npos ? end : end - start)));
        // An empty part rejects the whole text, so a leading, trailing or doubled '+' fails, as in
        // "Ctrl++"; '+' itself can never be a key.
        if (part.empty()) return std::nullopt;
        if (std::optional<unsigned> bit = modifier_of(part)) {
            accelerator.modifiers |= *bit;
        } else {
            std::string keysym = keysym_of(part);
            // A second key, or a part that is neither a modifier nor a key, makes the whole text
            // invalid.
            if (keysym.empty() || !accelerator.key.empty()) return std::nullopt;
            accelerator.key = std::move(keysym);
        }
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Modifiers alone, such as "Ctrl+Shift", make no accelerator.
    if (accelerator.key.empty()) return std::nullopt;
    return accelerator;
}

}  // namespace vt::shell
