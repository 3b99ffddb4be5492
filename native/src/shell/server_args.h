#pragma once
// Which product server the program talks to.

#include <string>
#include <variant>
#include <vector>

#include "account/product_server.h"

namespace vt::shell {

inline constexpr const char* kServerFlag = "--product-server=";
inline constexpr const char* kServerCaFlag = "--product-server-ca=";

// The real server, or, in builds made for tests, a stand-in named by "--product-server=URL"
// (an https address) and trusted through "--product-server-ca=FILE". Other builds refuse both
// flags: the error text says why.
std::variant<account::ProductServer, std::string> product_server_from_args(
    const std::vector<std::string>& args);

}  // namespace vt::shell
