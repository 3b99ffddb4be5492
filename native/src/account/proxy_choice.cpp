/*
 * Chooses the proxy settings from environment variables through a lookup the caller passes in.
 * choose_proxy tries the variables in a fixed order, and valid_proxy accepts or rejects each
 * candidate.
 */
#include "account/proxy_choice.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace vt::account {
namespace {

// "all" comes before https and https before http, upper case before lower case for each.
constexpr std::array kProxyVariables = {"ALL_PROXY",   "all_proxy",  "HTTPS_PROXY",
                                        "https_proxy", "HTTP_PROXY", "http_proxy"};
constexpr std::array kProxySchemes = {"http", "https", "socks5", "socks5h"};

// A proxy address with an accepted scheme (http when none is given) and a host; empty otherwise.
std::string valid_proxy(std::string_view value) {
    std::string address(value);
    if (address.find("://") == std::string::npos) address = "http://" + address;
    const std::size_t scheme_end = address.find("://");
    const std::string_view scheme = std::string_view(address).substr(0, scheme_end);
    bool known = false;
    for (std::string_view accepted : kProxySchemes) known = known || scheme == accepted;
    if (!known) return {};
    std::string_view rest = std::string_view(address).substr(scheme_end + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
    if (rest.empty()) return {};
    // "[::1]:3128" gives "[::1]". Without a closing ']', find gives npos and npos + 1 is 0, so the
    // host is empty and the address is rejected.
    const std::string_view host = rest.substr(0, rest.front() == '[' ? rest.find(']') + 1 : rest.find(':'));
    if (host.empty() || host.find_first_of(" \t\r\n") != std::string_view::npos) return {};
    return address;
}

}  // namespace

ProxyChoice choose_proxy(const EnvLookup& env) {
    ProxyChoice choice;
    // A variable that is set wins even when it is empty.
    for (const char* name : {"NO_PROXY", "no_proxy"}) {
        if (const char* value = env(name)) {
            choice.no_proxy = value;
            break;
        }
    }
    for (const char* name : kProxyVariables) {
        const char* value = env(name);
        if (!value) continue;
        choice.proxy = valid_proxy(value);
        // A variable that is set but invalid is passed over, and the next one is tried.
        if (!choice.proxy.empty()) break;
    }
    return choice;
}

ProxyChoice proxy_from_environment() {
    return choose_proxy([](const char* name) { return std::getenv(name); });
}

}  // namespace vt::account
