#pragma once
// The user's preferred UI languages as the locale environment states them.

#include <functional>
#include <string>
#include <vector>

namespace vt::platform {

// Looks up one environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The preferred languages, most preferred first, as written in the environment ("ko_KR.UTF-8",
// "en"): the colon-separated $LANGUAGE list when it is set, else the first of LC_ALL, LC_MESSAGES
// and LANG that is set. Empty pieces are skipped; the list is empty when nothing is set.
std::vector<std::string> preferred_ui_languages(const EnvLookup& env);

// The same for this process's own environment.
std::vector<std::string> preferred_ui_languages();

// The web engine's language: the first preferred language as a BCP 47 tag ("ko_KR.UTF-8" gives
// "ko-KR"), so pages format dates the way the desktop speaks; "en-US" when the first one names
// no language ("C", "POSIX") or there is none, rather than the engine's own "C".
std::string engine_language(const std::vector<std::string>& preferred);

}  // namespace vt::platform
