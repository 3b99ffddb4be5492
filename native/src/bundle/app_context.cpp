#include "bundle/app_context.h"

namespace vt::bundle {

namespace {

constexpr std::string_view kProductName = "Vellumtide";

UpdaterConfig updater_config() {
    return {
        .endpoints = {"https://updates.vellumtide.com/latest.json"},
        // Key id 6EF13A044C510CFA; the secret half stays with whoever signs releases.
        .public_key =
            "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNkVGMTNBMDQ0QzUxMENGQQpSV1Q2REZG"
            "TUJEcnhiaG9uU3VSRFNSdHB1Vm9YNHE3OHJZTVh4Tk9XcEJFN2lUeUJZWW9XaktGRQo=",
        .install_mode = "passive",
    };
}

AppConfig app_config() {
    return {
        .product_name = std::string(kProductName),
        .identifier = "com.vellumtide.desktop",
        .version = version(),
        .pages_folder = "../web",
        .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png"},
        .window_icons = window_icons(),
        .updater = updater_config(),
    };
}

// The pages use only these: the program's own events, their window's buttons and dragging,
// and opening links in the browser.
Capability page_capability() {
    return {
        .identifier = "vellumtide-desktop",
        .origin = "vellumtide://app",
        .windows = {"*"},
        .permissions =
            {
                {"event", {"listen", "window.listen"}},
                {"window", {"minimize", "toggleMaximize", "close", "startDragging"}},
                {"opener", {"openUrl"}},
            },
        .open_url_scope = {"mailto:*", "tel:*", "http://*", "https://*"},
    };
}

}  // namespace

AppContext build_app_context() {
    return {
        .config = app_config(),
        .assets = assets(),
        .script_digests = script_digests(),
        .package = {std::string(kProductName), version(), "Vellumtide desktop", "vellumtide-desktop"},
        .capability = page_capability(),
    };
}

}  // namespace vt::bundle
