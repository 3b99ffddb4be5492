#pragma once
// The core's own English and Korean texts and the choice between the two languages.

#include <string>
#include <string_view>
#include <vector>

namespace vt::shell {

// The text of `key` in Korean when `lang` is "ko", else in English; an unknown key comes back
// unchanged. Placeholders "{n}" and "{v}" stay for the caller to fill.
std::string tr(std::string_view lang, std::string_view key);

// "ko" or "en": `general_lang` when it is exactly one of them, else Korean only when the first
// preferred language's code is "ko" (so "ko_KR.UTF-8" and "KO-kr" count, "kok_IN" does not).
std::string ui_lang(std::string_view general_lang, const std::vector<std::string>& preferred);

// The same, asking the locale environment afresh on every call.
std::string ui_lang(std::string_view general_lang);

// What a start that cannot go on prints: the "could not start" text, ": " and the text of `cause`
// (a key of the table, or the cause itself where it has none), all in `lang`.
std::string start_failure(std::string_view lang, std::string_view cause);

// Every occurrence of `placeholder` in `text` replaced by `value`.
std::string fill(std::string text, std::string_view placeholder, std::string_view value);

}  // namespace vt::shell
