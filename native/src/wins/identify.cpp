/*
 * Shows a numbered overlay centred on each monitor and closes it a few seconds after its page
 * loads. identify creates one overlay per monitor, skipping labels that already exist or fail to
 * create. Each overlay gets a shared OverlayShown flag that its Loaded handler marks after showing
 * the window, and the flag is passed to close_later. start_ident_closer is one such callback: a
 * detached thread waits up to 10 seconds for the mark, sleeps 3 more, then destroys the window if
 * it still exists.
 */
#include "wins/identify.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "platform/loop.h"
#include "wins/monitors.h"

namespace vt::wins {

namespace {

constexpr platform::LogicalSize kSize{360, 220};
constexpr std::chrono::seconds kShownFor{3};
constexpr std::chrono::seconds kLoadAllowance{10};

platform::WindowOptions overlay_options(const MonitorInfo& monitor, std::size_t n) {
    platform::WindowOptions options;
    options.label = "ident-" + monitor.label;
    options.page = ident_page(n, monitor.name);
    options.title = "";
    options.inner_size = kSize;
    options.position = ident_position(monitor);
    options.resizable = false;
    options.visible = false;  // until its page has loaded
    options.decorations = false;
    options.transparent = true;
    options.always_on_top = true;
    options.skip_taskbar = true;
    options.shadow = false;
    options.focus = false;
    options.background_throttling = true;
    // One process for all of them: they load, show and close together, and start sooner.
    options.web_process_group = "identify";
    return options;
}

}  // namespace

void OverlayShown::mark() {
    {
        // The flag is set under the lock, but waiters are notified only after the lock is
        // released, so a woken waiter does not block straight away on the mutex.
        std::lock_guard lock(mutex_);
        shown_ = true;
    }
    changed_.notify_all();
}

bool OverlayShown::wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // Returns false on timeout. The predicate also catches a mark made before the wait began, and
    // it absorbs spurious wakeups.
    return changed_.wait_for(lock, limit, [this] { return shown_; });
}

void start_ident_closer(platform::Windows& windows, const std::string& label,
                        std::shared_ptr<OverlayShown> shown) {
    try {
        // The label and the flag are copied into the thread, but windows is captured by reference,
        // so the Windows object must outlive the thread's 13 seconds at most.
        std::thread([&windows, label, shown] {
            // The result is ignored: an overlay whose page never loads is still closed after the
            // 10-second allowance plus the 3 seconds of display.
            shown->wait(kLoadAllowance);
            std::this_thread::sleep_for(kShownFor);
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
        // Characters that would end or split the query value, or start an escape, are blanked, so
        // a monitor name cannot add parameters. All other characters pass unencoded.
        if (c == '&' || c == '?' || c == '#' || c == '%') c = ' ';
    }
    return "/app/ident.html?n=" + std::to_string(n) + "&name=" + cleaned;
}

platform::LogicalPosition ident_position(const MonitorInfo& monitor) {
    return centred_on(monitor, kSize);
}

void identify(platform::Windows& windows, platform::Monitors& monitors,
              const std::function<void(const std::string&, std::shared_ptr<OverlayShown>)>& close_later) {
    std::vector<MonitorInfo> list = list_monitors(monitors);
    // Overlay numbers count from 1 in list order, so they match the order list_monitors returns.
    for (std::size_t i = 0; i < list.size(); ++i) {
        platform::WindowOptions options = overlay_options(list[i], i + 1);
        // An overlay still showing from an earlier call is left alone, and its closer stays the
        // one already running.
        if (windows.exists(options.label)) continue;
        if (!windows.create(options)) continue;
        auto shown = std::make_shared<OverlayShown>();
        windows.set_event_handler(options.label,
                                  [&windows, label = options.label, shown](platform::WindowEvent& e) {
                                      if (e.kind != platform::WindowEventKind::Loaded) return;
                                      windows.show(label);
                                      shown->mark();
                                  });
        close_later(options.label, shown);
    }
}

}  // namespace vt::wins
