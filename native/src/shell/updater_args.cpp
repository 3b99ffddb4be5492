#include "shell/updater_args.h"

#include <string_view>

namespace vt::shell {

std::variant<update::UpdaterSettings, std::string> updater_settings_from_args(
    const bundle::UpdaterConfig& config, const std::vector<std::string>& args) {
    // With no configured endpoints the endpoint is empty, which then fails the https check below.
    update::UpdaterSettings settings{config.endpoints.empty() ? "" : config.endpoints.front(),
                                     config.public_key, ""};
    const std::pair<std::string_view, std::string*> flags[] = {{kUpdateEndpointFlag, &settings.endpoint},
                                                               {kUpdateKeyFlag, &settings.public_key},
                                                               {kUpdateCaFlag, &settings.ca_file}};
    for (std::string_view arg : args) {
        for (const auto& [flag, value] : flags) {
            // Prefix match; in test builds a later flag of the same kind overwrites an earlier
            // one.
            if (!arg.starts_with(flag)) continue;
#ifdef VT_TEST_HOOKS
            *value = arg.substr(flag.size());
#else
            (void)value;
            // In other builds the first flag found ends the parse with this error, before the
            // https check.
            return std::string(flag) + " is accepted only by builds made for tests";
#endif
        }
    }
    if (!settings.endpoint.starts_with("https://"))
        return std::string("the update server must be an https address");
    return settings;
}

}  // namespace vt::shell
