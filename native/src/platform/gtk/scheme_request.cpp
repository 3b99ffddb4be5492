/*
 * Answers requests for the app's own URI scheme. An address must lie on kAppOrigin, and if the
 * request carries an Origin header, that header must equal kAppOrigin too. The path with its query
 * then goes to the SchemeHandler under run_guarded. finish sends whatever response results: it
 * wraps the body in a memory stream, sets the status and type, and makes sure a Content-Type
 * header is present.
 */
#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/loop.h"
#include "web_context.h"

namespace vt::platform::gtk {
namespace {

// The path with query of an address on our origin, or nothing for any other host.
std::optional<std::string> path_on_origin(std::string_view uri) {
    const std::string_view origin = kAppOrigin;
    if (uri.substr(0, origin.size()) != origin) return std::nullopt;
    std::string_view rest = uri.substr(origin.size());
    // With origin O: "O" gives "/", "O/a?x=1" gives "/a?x=1", "O?x=1" gives "/?x=1" and "O#top"
    // gives "/#top"; the fragment is kept.
    if (rest.empty()) return "/";
    if (rest[0] != '/' && rest[0] != '?' && rest[0] != '#') return std::nullopt;  // "vellumtide://apple/…"
    return rest[0] == '/' ? std::string(rest) : "/" + std::string(rest);
}

std::string request_origin(WebKitURISchemeRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // A request without headers or without an Origin header gives an empty string, and
    // serve_scheme_request lets that through.
    const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
    return origin ? origin : "";
}

SchemeResponse plain_text(int status, std::string text) {
    return {status, "text/plain", {}, std::move(text)};
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    if (response.content_type.empty()) response.content_type = "application/octet-stream";
    const gsize length = response.body.size();
    // g_bytes_new copies the body, so the response may be destroyed once finish returns.
    GBytes* bytes = g_bytes_new(response.body.data(), length);
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);

    // The length is passed along so WebKit knows the body's full size up front.
    GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), response.status, nullptr);
    webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
    // Content-Type must also be a header, or fetch() sees none.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    bool has_type = false;
    for (const auto& [name, value] : response.headers) {
        // Header names are compared without regard to case, so a handler's own "content-type" is
        // not duplicated.
        has_type = has_type || g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0;
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    if (!has_type) soup_message_headers_append(headers, "Content-Type", response.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

}  // namespace

void serve_scheme_request(WebKitURISchemeRequest* request, const SchemeHandler& serve) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto path = path_on_origin(uri ? uri : "");
    // Another host, or a name that only starts like the origin, gets 404 before the handler is
    // asked.
    if (!path) return finish(request, plain_text(404, "not found"));

    SchemeRequest asked;
    asked.path = *path;
    // Cross-origin requests carry an Origin header; only our own pages may read our files.
    const std::string origin = request_origin(request);
    // Requests without an Origin header, such as our pages' own navigations, pass; any other
    // origin is refused.
    if (!origin.empty() && origin != kAppOrigin) return finish(request, plain_text(403, "forbidden"));
    // The handler always sees our own origin, whether or not the header was present.
    asked.origin = kAppOrigin;

    // With no handler set, the answer stays this 404.
    SchemeResponse response = plain_text(404, "not found");
    // When run_guarded reports a failure, any partial response is replaced by a 500.
    if (serve && !run_guarded("serving " + asked.path, [&] { response = serve(asked); }))
        response = plain_text(500, "internal error");
    finish(request, std::move(response));
}

}  // namespace vt::platform::gtk
