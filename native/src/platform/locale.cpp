/*
 * Reads the locale variables through a lookup callback and splits the first one that is set into
 * language names. The front name becomes a language tag: the codeset and modifier are cut, then
 * the language and territory parts are checked and recased.
 */
#include "platform/locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace vt::platform {

namespace {

// Empty pieces from leading, trailing or doubled colons are dropped, so "ko::en:" gives {"ko",
// "en"}.
std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The <= lets the last piece after the final colon be read; start then passes the size and
    // ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Two or three ASCII letters or digits, as language and territory codes are.
bool short_code(const std::string& text, bool letters_only) {
    return text.size() >= 2 && text.size() <= 3 &&
           std::all_of(text.begin(), text.end(), [=](unsigned char c) {
               return letters_only ? std::isalpha(c) != 0 : std::isalnum(c) != 0;
           });
}

std::string cased(std::string text, bool upper) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(upper ? std::toupper(byte) : std::tolower(byte));
    }
    return text;
}

}  // namespace

std::vector<std::string> preferred_ui_languages(const EnvLookup& env) {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env(var);
        if (value == nullptr || *value == '\0') continue;
        std::vector<std::string> names = split_list(value);
        // A value made only of colons yields no names and falls through to the next variable.
        if (!names.empty()) return names;
    }
    return {};
}

std::string engine_language(const std::vector<std::string>& preferred) {
    const std::string fallback = "en-US";
    if (preferred.empty()) return fallback;
    // language[_territory][.codeset][@modifier], or already a tag such as "ko-KR"
    const std::string& name = preferred.front();
    // "de_DE@euro" becomes "de_DE", then language "de" and territory "DE", and finally "de-DE".
    std::string locale = name.substr(0, name.find_first_of(".@"));
    std::size_t split = locale.find_first_of("_-");
    std::string language = locale.substr(0, split);
    std::string territory = split == std::string::npos ? "" : locale.substr(split + 1);
    // "C" and "POSIX" fail here: one letter is too short and five are too long.
    if (!short_code(language, true)) return fallback;
    std::string tag = cased(language, false);
    // Anything but a plain territory ("Latn-RS") is left out: the language alone still serves.
    if (short_code(territory, false)) tag += "-" + cased(territory, true);
    return tag;
}

std::vector<std::string> preferred_ui_languages() {
    // std::getenv gives nullptr for unset variables, as EnvLookup expects.
    return preferred_ui_languages([](const char* name) { return std::getenv(name); });
}

}  // namespace vt::platform
