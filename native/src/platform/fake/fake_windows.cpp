/*
 * Keeps an in-memory list of labelled windows, in the order they were created, standing in for
 * real windows. Creation, reads and changes all find a window through window() while mutex_ is
 * held. Every create, change and destroy writes an "op label" line in the journal even when the
 * label has no window, so tests can check the order of calls. Event handlers are copied or moved
 * out under the lock and called after it is released. close raises a close request and destroys
 * the window unless the request comes back with prevent_close set.
 */
#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace vt::platform::fake {

// Linear search by label that takes no lock: every caller in this file holds mutex_ around it.
FakeWindow* FakeWindows::window(const std::string& label) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
    return it == windows_.end() ? nullptr : &it->second;
}

const FakeWindow* FakeWindows::find(const std::string& label) const {
    std::lock_guard lock(mutex_);
    // window() has no const form, so the const object is cast to reach it.
    return const_cast<FakeWindows*>(this)->window(label);
}

void FakeWindows::note(const std::string& op, const std::string& label) {
    journal_.push_back(op + " " + label);
}

std::vector<std::string> FakeWindows::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

bool FakeWindows::create(const WindowOptions& options) {
    std::lock_guard lock(mutex_);
    note("create", options.label);
    // std::exchange clears the one-shot failure flag on every call, so only the next create fails;
    // a label already in use also fails, and both failures are still journalled.
    if (std::exchange(fail_next_create_, false) || window(options.label)) return false;
    FakeWindow w;
    w.options = options;
    // The url is the app origin followed by the page.
    w.url = std::string(kAppOrigin) + options.page;
    // Without an inner size the window gets 800 by 600, and the logical size is stored unscaled as
    // physical pixels.
    const LogicalSize size = options.inner_size.value_or(LogicalSize{800, 600});
    w.size = {static_cast<std::uint32_t>(size.w), static_cast<std::uint32_t>(size.h)};
    if (options.position) {
        w.position = {static_cast<std::int32_t>(options.position->x),
                      static_cast<std::int32_t>(options.position->y)};
    }
    w.visible = options.visible;
    // A window created hidden is not focused, even with focus set.
    w.focused = options.visible && options.focus;
    windows_.emplace_back(options.label, std::move(w));
    return true;
}

bool FakeWindows::exists(const std::string& label) {
    std::lock_guard lock(mutex_);
    return window(label) != nullptr;
}

std::vector<std::string> FakeWindows::labels() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, w] : windows_) out.push_back(label);
    return out;
}

void FakeWindows::set_event_handler(const std::string& label, WindowEventHandler handler) {
    std::lock_guard lock(mutex_);
    if (auto* w = window(label)) w->handler = std::move(handler);
}

// Reads a field of a window under the lock; empty when there is no window.
#define VT_FAKE_READ(label, expr)             \
    std::lock_guard lock(mutex_);             \
    if (auto* w = window(label)) return expr; \
    return {};

std::optional<PhysicalPosition> FakeWindows::position(const std::string& label) {
    VT_FAKE_READ(label, w->position);
}
std::optional<PhysicalPosition> FakeWindows::outer_position(const std::string& label) {
    // The fake keeps a single position, so the outer and inner positions are the same.
    VT_FAKE_READ(label, w->position);
}
std::optional<PhysicalSize> FakeWindows::size(const std::string& label) {
    VT_FAKE_READ(label, w->size);
}
std::optional<double> FakeWindows::scale_factor(const std::string& label) {
    VT_FAKE_READ(label, w->scale);
}
std::optional<std::string> FakeWindows::url(const std::string& label) {
    VT_FAKE_READ(label, w->url);
}
bool FakeWindows::is_visible(const std::string& label) {
    VT_FAKE_READ(label, w->visible);
}
bool FakeWindows::is_page_visible(const std::string& label) {
    VT_FAKE_READ(label, w->page_visible);
}
bool FakeWindows::is_minimized(const std::string& label) {
    VT_FAKE_READ(label, w->minimized);
}
std::uint64_t FakeWindows::native_id(const std::string& label) {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < windows_.size(); ++i) {
        // The id follows the window's place in the list, e.g. the third window gets 0x100002, so
        // it shifts when an earlier window is destroyed; 0 means no window.
        if (windows_[i].first == label) return 0x100000 + i;
    }
    return 0;
}

#undef VT_FAKE_READ

// Applies a change to a window under the lock and writes it in the journal; false when there is none.
#define VT_FAKE_CHANGE(op, label, body) \
    std::lock_guard lock(mutex_);       \
    note(op, label);                    \
    auto* w = window(label);            \
    if (!w) return false;               \
    body;                               \
    return true;

bool FakeWindows::set_position(const std::string& label, PhysicalPosition p) {
    VT_FAKE_CHANGE("set_position", label, w->position = p);
}
bool FakeWindows::set_size(const std::string& label, PhysicalSize s) {
    VT_FAKE_CHANGE("set_size", label, w->size = s);
}
bool FakeWindows::show(const std::string& label) {
    // Showing sets focus from the creation options, so it can also clear a focus set earlier.
    VT_FAKE_CHANGE("show", label, w->visible = true; w->focused = w->options.focus);
}
bool FakeWindows::hide(const std::string& label) {
    VT_FAKE_CHANGE("hide", label, w->visible = false);
}
bool FakeWindows::minimize(const std::string& label) {
    VT_FAKE_CHANGE("minimize", label, w->minimized = true);
}
bool FakeWindows::unminimize(const std::string& label) {
    VT_FAKE_CHANGE("unminimize", label, w->minimized = false);
}
bool FakeWindows::toggle_maximize(const std::string& label) {
    VT_FAKE_CHANGE("toggle_maximize", label, w->maximized = !w->maximized);
}
bool FakeWindows::set_fullscreen(const std::string& label, bool on) {
    // Entering and leaving full screen go in the journal under different names.
    VT_FAKE_CHANGE(on ? "fullscreen" : "unfullscreen", label, w->fullscreen = on);
}
bool FakeWindows::focus(const std::string& label) {
    VT_FAKE_CHANGE("focus", label, w->focused = true);
}
bool FakeWindows::set_ignore_cursor_events(const std::string& label, bool ignore) {
    VT_FAKE_CHANGE("ignore_cursor_events", label, w->ignore_cursor_events = ignore);
}
bool FakeWindows::set_page_visible(const std::string& label, bool visible) {
    VT_FAKE_CHANGE("page_visible", label, w->page_visible = visible);
}
bool FakeWindows::navigate(const std::string& label, const std::string& url) {
    VT_FAKE_CHANGE("navigate", label, w->url = url);
}

#undef VT_FAKE_CHANGE

bool FakeWindows::destroy(const std::string& label) {
    WindowEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        note("destroy", label);
        auto it =
            std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.first == label; });
        if (it == windows_.end()) return false;
        // The handler is taken out before the erase and called once the lock is released, so it
        // may call back into this object; Destroyed is sent only when a window was removed.
        handler = std::move(it->second.handler);
        windows_.erase(it);
    }
    WindowEvent destroyed;
    destroyed.kind = WindowEventKind::Destroyed;
    if (handler) handler(destroyed);
    return true;
}

bool FakeWindows::close(const std::string& label) {
    // exists takes and releases the lock by itself, so close holds no lock across raise and
    // destroy.
    if (!exists(label)) return false;
    WindowEvent request;
    request.kind = WindowEventKind::CloseRequested;
    const WindowEvent event = raise(label, request);
    // raise returns the event after the handler has seen it; if prevent_close comes back set, the
    // window stays, and close still returns true.
    if (!event.prevent_close) destroy(label);
    return true;
}

WindowEvent FakeWindows::raise(const std::string& label, WindowEvent event) {
    WindowEventHandler handler;
    {
        std::lock_guard lock(mutex_);
        auto* w = window(label);
        if (!w) return event;
        // Moved and Resized store the new geometry before the handler runs, so a handler that
        // reads position or size sees the new values.
        if (event.kind == WindowEventKind::Moved) w->position = event.position;
        if (event.kind == WindowEventKind::Resized) w->size = event.size;
        // Copied rather than moved, so the window keeps its handler for later events.
        handler = w->handler;
    }
    if (handler) handler(event);
    return event;
}

}  // namespace vt::platform::fake
