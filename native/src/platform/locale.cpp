#include "platform/locale.h"

#include <cstdlib>

namespace vt::platform {

namespace {

std::vector<std::string> split_list(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

}  // namespace

std::vector<std::string> preferred_ui_languages(const EnvLookup& env) {
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = env(var);
        if (value == nullptr || *value == '\0') continue;
        std::vector<std::string> names = split_list(value);
        if (!names.empty()) return names;
    }
    return {};
}

std::vector<std::string> preferred_ui_languages() {
    return preferred_ui_languages([](const char* name) { return std::getenv(name); });
}

}  // namespace vt::platform
