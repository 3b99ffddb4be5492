/*
 * Builds the single web context that every view shares, with storage under per-app data and cache
 * folders, the app scheme answered by serve_scheme_request with its security flags, an optional
 * preferred language, and WebDriver automation when asked. The context receives the addresses of
 * the serve_ and automation_ members as callback data, so those members must stay in place for the
 * context's life. Each automation session is told the program name and version and builds its
 * views through make_view.
 */
#include "web_context.h"

#include <string>

namespace vt::platform::gtk {
namespace {

// For example, base "/tmp/data" and app id "clock" give "/tmp/data/clock".
std::string folder_under(const char* base, const std::string& app_id) {
    GCharPtr path(g_build_filename(base, app_id.c_str(), nullptr));
    return path.get();
}

// data is &serve_, given at scheme registration in the constructor.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    serve_scheme_request(request, *static_cast<SchemeHandler*>(data));
}

WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<WebContext::Automation*>(data)->make_view();
}

// The name and version go to each new session before its create-web-view handler is connected,
// with the same Automation record as data.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    const ProgramVersion& version = static_cast<WebContext::Automation*>(data)->version;
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vellumtide");
    webkit_application_info_set_version(info, version.major, version.minor, version.micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), data);
}

}  // namespace

WebContext::WebContext(const DesktopOptions& options, std::function<WebKitWebView*()> make_automation_view)
    : serve_(options.serve), automation_{options.version, std::move(make_automation_view)} {
    // Storage lives in the user's data folder, so local storage and IndexedDB survive restarts.
    const std::string data_dir = folder_under(g_get_user_data_dir(), options.app_id);
    // The cache goes into a folder of its own, beside the data folder rather than inside it.
    const std::string cache_dir = folder_under(g_get_user_cache_dir(), options.app_id);
    GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    context_.reset(webkit_web_context_new_with_website_data_manager(data_manager.get()));

    // Passes the member's address, which stays valid only while this object neither moves nor
    // dies.
    webkit_web_context_register_uri_scheme(context_.get(), kAppScheme, on_scheme_request, &serve_, nullptr);
    // Secure and CORS-enabled so pages get storage, fetch, workers and modules; display-isolated so no
    // other origin can load or even probe our files. Never "local": that breaks same-origin fetch.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, kAppScheme);

    // An empty language leaves WebKit's default list untouched.
    if (!options.language.empty()) {
        // WebKit reads the array up to its null end.
        const gchar* languages[] = {options.language.c_str(), nullptr};
        webkit_web_context_set_preferred_languages(context_.get(), languages);
    }
    // Without the option, automation stays off and no session can start.
    if (options.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                         &automation_);
    }
}

}  // namespace vt::platform::gtk
