#pragma once
// Which update server and key the program uses.

#include <string>
#include <variant>
#include <vector>

#include "bundle/app_context.h"
#include "update/updater.h"

namespace vt::shell {

inline constexpr const char* kUpdateEndpointFlag = "--update-endpoint=";
inline constexpr const char* kUpdateKeyFlag = "--update-key=";
inline constexpr const char* kUpdateCaFlag = "--update-ca=";

// The configuration's endpoint and key, or, in builds made for tests, a stand-in named by
// "--update-endpoint=URL" (an https address), a throw-away key given by "--update-key=BASE64" and
// an authority given by "--update-ca=FILE". Other builds refuse the flags: the error text says why.
std::variant<update::UpdaterSettings, std::string> updater_settings_from_args(
    const bundle::UpdaterConfig& config, const std::vector<std::string>& args);

}  // namespace vt::shell
