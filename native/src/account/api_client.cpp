/*
 * Sends HTTPS requests to the product server through libcurl's easy interface, with a new handle
 * and header list for each call. api_request and api_download build both, let configure set the
 * shared options, then run curl_easy_perform. While it runs, libcurl calls on_header and on_body,
 * which pass each piece to a Transfer on the caller's stack. Transfer collects the body in memory
 * or writes it to a FILE, enforces the size limit, keeps only the final head's Set-Cookie values
 * and aborts a redirect that would drop the request body. Afterwards the caller reads Transfer's
 * flags to choose between a failure text and a reply, which reply_of builds for api_request.
 */
#include "account/api_client.h"

#include <curl/curl.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "account/proxy_choice.h"
#include "account/session_cookie.h"
#include "bundle/version.h"
#include "state/json_document.h"
#include "state/posix_file.h"

namespace vt::account {
namespace {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Each entry point calls this before curl_easy_init; call_once makes curl_global_init run a single
// time even when requests start on several threads at once.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// header_line counts a head with one of these statuses and a Location header as a hop that is
// followed, not as the final reply.
bool is_followed_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The client repeats a request after these without its body (a PUT stays a PUT, a POST becomes a GET);
// only 307 and 308 send the body again.
bool redirect_drops_body(long status) {
    return status == 301 || status == 302 || status == 303;
}

// Expects `name` in lower case and compares the line's start case-insensitively, with the colon
// straight after the name. "Set-Cookie: a=b" matches "set-cookie"; "Set-Cookie2: x" fails because
// line[10] is '2'. The size check keeps line[name.size()] in range.
bool header_named(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line[name.size()] != ':') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    }
    return true;
}

// What one transfer has seen. Heads of redirects that the client follows are not final; only the
// final reply's Set-Cookie headers count.
struct Transfer {
    std::string body;
    std::FILE* sink = nullptr;  // when set, the body goes there instead of into `body`
    // api_download replaces this default with its caller's limit.
    std::size_t limit = kReplyBodyLimit;
    std::size_t received = 0;
    bool over_limit = false;
    int sink_error = 0;  // why writing to `sink` failed (errno); 0 while it has not
    std::vector<std::string> set_cookies;
    long head_status = 0;
    bool head_has_location = false;
    // Set once a head that is neither 1xx nor a followed redirect has ended. api_request then
    // returns a reply even if the transfer fails later, for example on the body.
    bool final_head = false;
    bool sends_body = false;
    long refused_redirect = 0;  // the status of a redirect that would have lost the body

    // False ends the transfer.
    bool header_line(std::string_view line) {
        // A status line starts a new head, so the cookies and Location of earlier heads are
        // dropped. The status is the three characters after the first space: "HTTP/1.1 302 Found"
        // gives 302 and "HTTP/2 200" gives 200. A line with no space gives 0.
        if (line.starts_with("HTTP/")) {
            set_cookies.clear();
            head_has_location = false;
            const std::size_t space = line.find(' ');
            head_status = space == std::string_view::npos
                              ? 0
                              : std::atol(std::string(line.substr(space + 1, 3)).c_str());
        } else if (line == "\r\n" || line == "\n") {
            // For example a "100 Continue" head, which is followed by the real one.
            const bool informational = head_status / 100 == 1;
            const bool followed = is_followed_redirect(head_status) && head_has_location;
            // Returning false makes on_header report 0 bytes, which aborts curl_easy_perform. For
            // example, a PUT answered by a 302 with Location stores 302 here, and api_request
            // checks this field before anything else.
            if (followed && sends_body && redirect_drops_body(head_status)) {
                refused_redirect = head_status;
                return false;
            }
            // A 200, or a 302 without Location, ends the chain of heads.
            if (!informational && !followed) final_head = true;
        } else if (header_named(line, "set-cookie")) {
            // The value keeps the space after the colon; only the trailing CR and LF are removed
            // here, and session_token_from trims the rest.
            std::string_view value = line.substr(std::string_view("set-cookie:").size());
            while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.remove_suffix(1);
            set_cookies.emplace_back(value);
        } else if (header_named(line, "location")) {
            head_has_location = true;
        }
        return true;
    }

    // The chunk is checked as a whole before it is counted. With limit 10 and 8 bytes already
    // received, a 3-byte chunk makes 11 > 10, so none of it is kept. Returning false makes on_body
    // report 0, which libcurl treats as a write error and ends the transfer.
    bool take_body(const char* data, std::size_t size) {
        if (received + size > limit) {
            over_limit = true;
            return false;
        }
        received += size;
        if (sink == nullptr) {
            body.append(data, size);
        } else if (std::fwrite(data, 1, size, sink) != size) {
            sink_error = errno != 0 ? errno : EIO;
            return false;
        }
        return true;
    }
};

// libcurl passes one whole header line per call, CR LF included. Any count other than size * count
// aborts the transfer.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* transfer) {
    const bool go_on = static_cast<Transfer*>(transfer)->header_line(std::string_view(data, size * count));
    return go_on ? size * count : 0;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* transfer) {
    return static_cast<Transfer*>(transfer)->take_body(data, size * count) ? size * count : 0;
}

Failure network_failure(const std::string& description) {
    return Failure{"network: " + description};
}

Failure cannot_write_download(int error) {
    return Failure{"the download cannot be written to disk: " + posix_file::write_error_cause(error)};
}

// Every option but the method and the body.
void configure(CURL* curl, const ProductServer& server, const std::string& url, const ProxyChoice& proxy,
               curl_slist* headers, Transfer& transfer, char* error_buffer) {
    // Callers may override options after this returns; api_download replaces the overall timeout
    // this way.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals, so the timeouts work in a process with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, kRequestTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent().c_str());
    // Both always set: the client's own environment lookup would take other variables.
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy.proxy.c_str());
    curl_easy_setopt(curl, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
    // The proxy's own answer to CONNECT is no reply of the server's.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // The URL itself must be https; a base with another scheme fails at curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects stay on https; the client keeps the Cookie header from any other host or port.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Ten redirects are allowed; an eleventh ends the transfer with an error.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    if (!server.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file.c_str());
        // With a bundle given, only that bundle is trusted, not a certificate directory as well.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    // libcurl reads the list, the Transfer and the error buffer during curl_easy_perform, so all
    // three must outlive that call; both callers keep them on their stack.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
}

// CURLINFO_RESPONSE_CODE is the last response's status, so the final one after redirects. The
// token is read even when the body did not complete.
ApiReply reply_of(CURL* curl, Transfer& transfer, bool body_complete) {
    ApiReply reply;
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<std::uint16_t>(status);
    reply.token = session_token_from(transfer.set_cookies);
    // An incomplete or oversized body leaves `body` null and `text` empty.
    if (!body_complete || transfer.over_limit) return reply;
    // `text` is filled only together with `body`, so a reply that is not JSON leaves both empty.
    if (std::optional<nlohmann::json> body = read_json_document(transfer.body)) {
        reply.body = std::move(*body);
        reply.text = std::move(transfer.body);
    }
    return reply;
}

}  // namespace

std::string user_agent() {
    return "VellumtideDesktop/" + bundle::to_string(bundle::version());
}

Result<ApiReply> api_request(const ProductServer& server, std::string_view method, std::string_view path,
                             const std::string& token, const std::optional<nlohmann::json>& body) {
    // Checked before any network use; a control character would break the Cookie header line.
    if (!token_fits_header(token))
        return network_failure("the session token holds a character that cannot go into a header");
    // Only the exact text "GET" counts as a GET.
    const bool is_get = method == "GET";
    std::string payload;
    if (!is_get) {
        try {
            // nlohmann's dump throws when a string in the document holds invalid UTF-8.
            payload = body.value_or(nlohmann::json::object()).dump(2);
        } catch (const nlohmann::json::exception& error) {
            return network_failure(std::string("the request body cannot be written as JSON: ") +
                                   error.what());
        }
    }

    init_curl_once();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return network_failure("the HTTPS client cannot be created");
    HeaderList headers(nullptr, curl_slist_free_all);
    const auto add_header = [&headers](const std::string& line) {
        // curl_slist_append returns the head of the grown list, which the unique_ptr takes back so
        // that curl_slist_free_all frees it at return.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    };
    add_header("Expect:");  // no "100-continue" round trip before a large body
    if (!token.empty()) add_header("Cookie: " + std::string(kSessionCookie) + "=" + token);
    if (!is_get) add_header("Content-Type: application/json; charset=utf-8");
    if (!headers) return network_failure("the request headers cannot be built");

    Transfer transfer;
    // Lets header_line refuse redirects that would drop the body.
    transfer.sends_body = !is_get;
    // Zeroed, so an empty first byte shows that libcurl wrote no message.
    char error_buffer[CURL_ERROR_SIZE] = {};
    const std::string url = server.base + std::string(path);
    configure(curl.get(), server, url, proxy_from_environment(), headers.get(), transfer, error_buffer);
    if (is_get) {
        curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    } else {
        // POSTFIELDS does not copy the data, so `payload` must stay alive until curl_easy_perform
        // returns. A PUT keeps the POST body and only changes the method name; any other method,
        // "put" included, goes out as a POST.
        curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.data());
        if (method == "PUT") curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, "PUT");
    }

    const CURLcode code = curl_easy_perform(curl.get());
    // Checked first: the abort also makes `code` an error while final_head is still false, which
    // would otherwise give the client's generic message.
    if (transfer.refused_redirect != 0) {
        return network_failure("the server redirected the request with status " +
                               std::to_string(transfer.refused_redirect) +
                               ", after which it would be sent again without its body");
    }
    // A failure after the final head still gives a reply. For example, a 200 whose body passes
    // kReplyBodyLimit returns status 200, any token, and a null body.
    if (code != CURLE_OK && !transfer.final_head) {
        return network_failure(error_buffer[0] ? error_buffer : curl_easy_strerror(code));
    }
    return reply_of(curl.get(), transfer, code == CURLE_OK);
}

Result<std::uint16_t> api_download(const ProductServer& server, const std::string& url,
                                   std::string_view accept, std::FILE* out, std::size_t limit,
                                   StallLimit stall) {
    init_curl_once();
    CurlHandle curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return network_failure("the HTTPS client cannot be created");
    // Only the Accept header is sent; no session cookie is added.
    HeaderList headers(curl_slist_append(nullptr, ("Accept: " + std::string(accept)).c_str()),
                       curl_slist_free_all);
    if (!headers) return network_failure("the request headers cannot be built");

    Transfer transfer;
    transfer.sink = out;
    transfer.limit = limit;
    char error_buffer[CURL_ERROR_SIZE] = {};
    configure(curl.get(), server, url, proxy_from_environment(), headers.get(), transfer, error_buffer);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    // Removes the overall limit set by configure; the connection alone keeps the request timeout.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, kRequestTimeoutMs);
    // libcurl ends the transfer when it moves fewer than bytes_per_second for `seconds` in a row.
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_LIMIT, stall.bytes_per_second);
    curl_easy_setopt(curl.get(), CURLOPT_LOW_SPEED_TIME, stall.seconds);
    const CURLcode code = curl_easy_perform(curl.get());
    // Both flags are checked before `code`, since the aborts they cause also leave `code` as an
    // error.
    if (transfer.over_limit)
        return Failure{"the download is larger than " + std::to_string(limit) + " bytes"};
    if (transfer.sink_error != 0) return cannot_write_download(transfer.sink_error);
    if (code != CURLE_OK) return network_failure(error_buffer[0] ? error_buffer : curl_easy_strerror(code));
    // Bytes still in the FILE's buffer are known to be written only after the flush.
    if (std::fflush(out) != 0) return cannot_write_download(errno);
    long status = 0;
    // The status is not checked: a 404's body is also written to `out`, and the caller gets 404.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    return static_cast<std::uint16_t>(status);
}

// {"error":"bad_code"} gives "bad_code"; a 500 with an HTML body gives "http_500".
std::string api_error_text(const ApiReply& reply) {
    if (reply.body.is_object()) {
        const auto error = reply.body.find("error");
        if (error != reply.body.end() && error->is_string()) return error->get<std::string>();
    }
    return "http_" + std::to_string(reply.status);
}

// The copy is taken under the account lock and returned after the lock is released, so no request
// runs while the lock is held.
std::string session_token(App& app) {
    return with_lock(app.account, [](const Account& account) { return account.token; });
}

}  // namespace vt::account
