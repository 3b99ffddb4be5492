#include "wins/identify.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/loop.h"
#include "wins/monitors.h"

namespace vt::wins {

namespace {

constexpr platform::LogicalSize kOverlaySize{360, 220};

platform::WindowOptions overlay_options(const MonitorInfo& monitor, std::size_t n) {
    platform::WindowOptions options;
    options.label = "ident-" + monitor.label;
    options.page = ident_page(n, monitor.name);
    options.title = "";
    options.inner_size = kOverlaySize;
    options.position = ident_position(monitor);
    options.resizable = false;
    options.visible = true;
    options.decorations = false;
    options.transparent = true;
    options.always_on_top = true;
    options.skip_taskbar = true;
    options.shadow = false;
    options.focus = false;
    options.background_throttling = true;
    return options;
}

}  // namespace

void start_ident_closer(platform::Windows& windows, const std::string& label) {
    try {
        std::thread([&windows, label] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            platform::run_guarded("closing " + label, [&] {
                if (windows.exists(label)) windows.destroy(label);
            });
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("unable to start the identify closer thread");
    }
}

std::string ident_page(std::size_t n, std::string_view name) {
    std::string cleaned(name);
    for (char& c : cleaned) {
        if (c == '&' || c == '?' || c == '#' || c == '%') c = ' ';
    }
    return "/app/ident.html?n=" + std::to_string(n) + "&name=" + cleaned;
}

platform::LogicalPosition ident_position(const MonitorInfo& monitor) {
    return centred_on(monitor, kOverlaySize);
}

void identify(platform::Windows& windows, platform::Monitors& monitors,
              const std::function<void(const std::string&)>& close_later) {
    std::vector<MonitorInfo> list = list_monitors(monitors);
    for (std::size_t i = 0; i < list.size(); ++i) {
        platform::WindowOptions options = overlay_options(list[i], i + 1);
        if (windows.exists(options.label)) continue;
        if (windows.create(options)) close_later(options.label);
    }
}

}  // namespace vt::wins
