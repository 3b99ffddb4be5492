/*
 * Scans the arguments for the two server flags, filling a ProductServer in test builds and
 * refusing either flag otherwise, then requires an https base.
 */
#include "shell/server_args.h"

#include <string_view>

namespace vt::shell {

std::variant<account::ProductServer, std::string> product_server_from_args(
    const std::vector<std::string>& args) {
    account::ProductServer server;
    for (std::string_view arg : args) {
        // "--product-server-ca=" does not start with "--product-server=", since they differ at the
        // '=', so one argument never matches both.
        const bool names_server = arg.starts_with(kServerFlag);
        const bool names_ca = arg.starts_with(kServerCaFlag);
        if (!names_server && !names_ca) continue;
#ifdef VT_TEST_HOOKS
        if (names_server) server.base = arg.substr(std::string_view(kServerFlag).size());
        if (names_ca) server.ca_file = arg.substr(std::string_view(kServerCaFlag).size());
#else
        return std::string(arg.substr(0, arg.find('=') + 1)) + " is accepted only by builds made for tests";
#endif
    }
    if (!server.base.starts_with("https://"))
        return std::string("the product server must be an https address");
    return server;
}

}  // namespace vt::shell
