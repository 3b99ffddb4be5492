#pragma once

#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "account/product_server.h"
#include "account/result.h"
#include "state/app.h"

// The one blocking request to the product server. Callers never run it on the main thread and
// hold no lock while it runs.
namespace vt::account {

// A reply of any status.
struct ApiReply {
    std::optional<std::string> token;  // the renewed session cookie, when a Set-Cookie carried one
    nlohmann::json body;               // null when empty, not JSON, unreadable or over the limit
    std::string text;                  // the body as read; empty whenever `body` is null
    std::uint16_t status = 0;
};

// "VellumtideDesktop/" and this build's version.
std::string user_agent();

inline constexpr std::size_t kReplyBodyLimit = 31'457'280;
inline constexpr long kRequestTimeoutMs = 20'000;

// Sends `method` ("GET" and "PUT" exactly, anything else a POST) to server.base + path with the
// session cookie when `token` is not empty and, except for a GET, `body` (or {}) as indented
// JSON. A failure to get a reply at all gives "network: " and the client's description.
Result<ApiReply> api_request(const ProductServer& server, std::string_view method, std::string_view path,
                             const std::string& token,
                             const std::optional<nlohmann::json>& body = std::nullopt);

// A download has no time limit as a whole, so a large one gets through a slow link; it ends when it
// moves fewer than `bytes_per_second` for `seconds` on end (the wait for the reply included).
struct StallLimit {
    long bytes_per_second = 1024;
    long seconds = 30;
};

// Streams the body of a GET of `url` (https only, trusted as `server` says, no session cookie) into
// `out`, refusing one longer than `limit` bytes; gives the final status. A stalled transfer gives
// "network: " and the client's description.
Result<std::uint16_t> api_download(const ProductServer& server, const std::string& url,
                                   std::string_view accept, std::FILE* out, std::size_t limit,
                                   StallLimit stall = {});

// The reply's "error" string, else "http_" and the status.
std::string api_error_text(const ApiReply& reply);

// A copy of the current session token; empty when signed out.
std::string session_token(App& app);

}  // namespace vt::account
