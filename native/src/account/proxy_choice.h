#pragma once

#include <functional>
#include <string>

// The proxy of a request, chosen from the environment by the program itself and always handed
// to the HTTPS client, whose own lookup takes other variables in another order.
namespace vt::account {

struct ProxyChoice {
    std::string proxy;     // empty: connect directly
    std::string no_proxy;  // comma-separated hosts reached directly
};

// Reads a variable; null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;

// The no-proxy list from the first of NO_PROXY, no_proxy that is set; the proxy from the first
// of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY, http_proxy that is set and
// holds a valid proxy address (an http, https, socks5 or socks5h address with a host; without
// a scheme, http). Others are passed over.
ProxyChoice choose_proxy(const EnvLookup& env);

// The same from the process environment.
ProxyChoice proxy_from_environment();

}  // namespace vt::account
