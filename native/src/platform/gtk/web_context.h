#pragma once
// The one WebKitWebContext every view shares: persistent storage, the vellumtide:// scheme, the page
// language and, with --automation, WebDriver control.

#include <webkit2/webkit2.h>

#include <functional>

#include "gobject_ptr.h"
#include "platform/desktop.h"

namespace vt::platform::gtk {

class WebContext {
public:
    // `make_automation_view` builds a window for a WebDriver session and returns its view.
    WebContext(const DesktopOptions& options, std::function<WebKitWebView*()> make_automation_view);

    WebKitWebContext* get() const { return context_.get(); }

    // What a WebDriver session is told and how it gets its views.
    struct Automation {
        ProgramVersion version;
        std::function<WebKitWebView*()> make_view;
    };

private:
    GObjectPtr<WebKitWebContext> context_;
    SchemeHandler serve_;
    Automation automation_;
};

// Answers one request for the program's origin; also used by tests through the real engine.
void serve_scheme_request(WebKitURISchemeRequest* request, const SchemeHandler& serve);

}  // namespace vt::platform::gtk
