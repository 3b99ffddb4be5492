/*
 * Keeps the program's windows as NativeWindow records owned by windows_, each a GtkWindow holding
 * one WebKitWebView, and finds them by label. Public operations go through on_window, which does
 * the work on the main thread through call_main_for. build registers the view with the page bridge
 * and tells full_screen_focus_ about the window. Show, focus, hide, full-screen, map, lift and
 * destroy events are passed on to full_screen_focus_ as well, so it can order stacking and focus
 * around full-screen windows. Positions and sizes cross the interface in physical pixels and are
 * converted with the window's integer scale to and from GTK's logical ones.
 */
#include "gtk_windows.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <climits>

#include "platform/loop.h"
#include "web_context.h"
#include "window_signals.h"

namespace vt::platform::gtk {

GtkWindows::GtkWindows(ViewSettings settings)
    : settings_(settings), full_screen_focus_([this] {
          std::vector<NativeWindow*> all;
          for (const auto& w : windows_) all.push_back(w.get());
          return all;
      }) {}

GtkWindows::~GtkWindows() {
    // Destroying a window calls forget(), which edits the list: take them one at a time.
    while (!windows_.empty()) gtk_widget_destroy(GTK_WIDGET(windows_.back()->window));
}

// A linear search by label; labels are unique because build refuses a duplicate.
NativeWindow* GtkWindows::find(const std::string& label) {
    auto it =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->label == label; });
    return it == windows_.end() ? nullptr : it->get();
}

// Runs `f(window)` on the main thread; the default result when there is no such window.
template <class F>
auto GtkWindows::on_window(const std::string& label, F&& f) {
    return call_main_for([&] {
        using R = std::invoke_result_t<F&, NativeWindow&>;
        NativeWindow* w = find(label);
        // An unknown label gives the default value of f's result type: false for bool, nullopt for
        // optional, 0 for integers.
        return w ? f(*w) : R{};
    });
}

NativeWindow* GtkWindows::build(const WindowOptions& options, bool automation) {
    // An empty or duplicate label builds nothing and returns nullptr, which create turns into
    // false.
    if (options.label.empty() || find(options.label)) return nullptr;
    auto w = std::make_unique<NativeWindow>();
    w->label = options.label;
    w->options = options;
    w->window = build_gtk_window(options);
    // The hints start fixed because the user has not resized this window yet.
    set_size_hints(*w, true);
    // The view can be driven when it is a WebDriver window or when the settings ask for every
    // view. A non-empty process group makes it join the web process of an open view in the same
    // group.
    w->view = build_web_view(options, settings_, automation || settings_.automation,
                             related_view(options.web_process_group));
    gtk_container_add(GTK_CONTAINER(w->window), GTK_WIDGET(w->view));
    gtk_widget_show(GTK_WIDGET(w->view));
    connect_window_signals(*w, *this);
    settings_.bridge->add_view(w->label, w->view);

    // The raw pointer is taken before the move; moving the unique_ptr into windows_ leaves the
    // record at the same address.
    NativeWindow* built = w.get();
    windows_.push_back(std::move(w));
    // At this point windows_ already holds the new record, so the list full_screen_focus_ reads
    // includes it.
    full_screen_focus_.built(*built);
    // A WebDriver view starts empty; the driver navigates it.
    if (!automation) webkit_web_view_load_uri(built->view, (std::string(kAppOrigin) + options.page).c_str());
    // A window built hidden waits for show(); a visible one is shown now, and presented as well if
    // its options ask for focus.
    if (options.visible) show_window(*built);
    return built;
}

void GtkWindows::show_window(NativeWindow& w) {
    gtk_widget_show(GTK_WIDGET(w.window));
    // A window that does not take focus is only shown: it is neither presented nor reported to
    // full_screen_focus_.
    if (!w.options.focus) return;
    gtk_window_present(w.window);
    full_screen_focus_.bring_forward(w);
}

WebKitWebView* GtkWindows::related_view(const std::string& group) {
    // No group means the view gets its own web process. Otherwise the first listed window of the
    // same group supplies the view; if none is found, the result is also nullptr.
    if (group.empty()) return nullptr;
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const auto& w) { return w->options.web_process_group == group; });
    return it == windows_.end() ? nullptr : (*it)->view;
}

bool GtkWindows::create(const WindowOptions& options) {
    return call_main_for([&] { return build(options, false) != nullptr; });
}

// This calls build directly, without call_main_for, so it must be called on the main thread.
// Labels count up from automation-1 and the counter never goes back, so a closed automation
// window's label is not reused. If build refuses the label, the result is nullptr.
WebKitWebView* GtkWindows::create_automation_window() {
    WindowOptions options;
    options.label = "automation-" + std::to_string(++automation_windows_);
    NativeWindow* w = build(options, true);
    return w ? w->view : nullptr;
}

void GtkWindows::forget(NativeWindow* window) {
    // Signals are disconnected and the view leaves the bridge before the record is looked up. A
    // window that is no longer listed therefore still loses both before the early return.
    disconnect_window_signals(*window);
    settings_.bridge->remove_view(window->label);
    auto it =
        std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.get() == window; });
    if (it == windows_.end()) return;
    // Moving the record into gone keeps it alive until its handler has seen Destroyed, even though
    // it is already off the list.
    std::unique_ptr<NativeWindow> gone = std::move(*it);
    windows_.erase(it);
    // full_screen_focus_ is told only after the erase, which matches its contract that the window
    // is no longer listed.
    full_screen_focus_.gone(*gone);
    WindowEvent event;
    event.kind = WindowEventKind::Destroyed;
    if (gone->handler) run_guarded("the end of window " + gone->label, [&] { gone->handler(event); });
    // The last window closing asks to end the program; the exit hook may refuse.
    if (windows_.empty()) current_loop().request_exit(std::nullopt);
}

void GtkWindows::mapped(NativeWindow& window) {
    full_screen_focus_.mapped(window);
}

void GtkWindows::lifted(NativeWindow& window) {
    full_screen_focus_.lifted(window);
}

bool GtkWindows::exists(const std::string& label) {
    return call_main_for([&] { return find(label) != nullptr; });
}

std::vector<std::string> GtkWindows::labels() {
    return call_main_for([&] {
        std::vector<std::string> out;
        for (const auto& w : windows_) out.push_back(w->label);
        return out;
    });
}

void GtkWindows::set_event_handler(const std::string& label, WindowEventHandler handler) {
    on_window(label, [&](NativeWindow& w) {
        w.handler = std::move(handler);
        return true;
    });
}

std::optional<PhysicalPosition> GtkWindows::position(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::optional<PhysicalPosition> {
        // A window that has not been realized has no GdkWindow to read an origin from, so the
        // result is empty.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
        if (!native) return std::nullopt;
        int x = 0, y = 0;
        gdk_window_get_origin(native, &x, &y);
        const int scale = scale_of(w);
        // The origin is in logical pixels; at scale 2, an origin of (100, 50) is reported as (200,
        // 100).
        return PhysicalPosition{x * scale, y * scale};
    });
}

std::optional<PhysicalPosition> GtkWindows::outer_position(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::optional<PhysicalPosition> {
        const int scale = scale_of(w);
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
        // Unlike position(), a realized window reports its frame, decorations included. An
        // unrealized one falls back to the position GTK holds for it.
        if (!native) {
            int x = 0, y = 0;
            gtk_window_get_position(w.window, &x, &y);
            return PhysicalPosition{x * scale, y * scale};
        }
        GdkRectangle frame{};
        gdk_window_get_frame_extents(native, &frame);
        return PhysicalPosition{frame.x * scale, frame.y * scale};
    });
}

std::optional<PhysicalSize> GtkWindows::size(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::optional<PhysicalSize> {
        int width = 0, height = 0;
        gtk_window_get_size(w.window, &width, &height);
        const int scale = scale_of(w);
        return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                            static_cast<std::uint32_t>(height * scale)};
    });
}

std::optional<double> GtkWindows::scale_factor(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::optional<double> { return scale_of(w); });
}

bool GtkWindows::set_position(const std::string& label, PhysicalPosition position) {
    return on_window(label, [&](NativeWindow& w) {
        const int scale = scale_of(w);
        // Physical pixels become logical by integer division; at scale 2, x = 301 moves to 150, so
        // odd values lose a pixel.
        gtk_window_move(w.window, position.x / scale, position.y / scale);
        return true;
    });
}

bool GtkWindows::set_size(const std::string& label, PhysicalSize size) {
    return on_window(label, [&](NativeWindow& w) {
        const int scale = scale_of(w);
        // Each dimension is clamped to INT_MAX before the int cast, so a uint32 above INT_MAX does
        // not wrap to a negative int.
        const int width = static_cast<int>(std::min<std::uint32_t>(size.w, INT_MAX)) / scale;
        const int height = static_cast<int>(std::min<std::uint32_t>(size.h, INT_MAX)) / scale;
        // A non-resizable window also takes the new size as its widget size request, which sets
        // its minimum size to match.
        if (!w.options.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.window), width, height);
        gtk_window_resize(w.window, width, height);
        return true;
    });
}

bool GtkWindows::show(const std::string& label) {
    return on_window(label, [this](NativeWindow& w) {
        show_window(w);
        return true;
    });
}

bool GtkWindows::hide(const std::string& label) {
    return on_window(label, [this](NativeWindow& w) {
        gtk_widget_hide(GTK_WIDGET(w.window));
        full_screen_focus_.hidden(w);
        return true;
    });
}

bool GtkWindows::is_visible(const std::string& label) {
    return on_window(label,
                     [](NativeWindow& w) { return bool(gtk_widget_get_visible(GTK_WIDGET(w.window))); });
}

bool GtkWindows::is_minimized(const std::string& label) {
    // Answers from the stored minimized flag rather than asking GTK.
    return on_window(label, [](NativeWindow& w) { return w.minimized; });
}

bool GtkWindows::minimize(const std::string& label) {
    return on_window(label, [](NativeWindow& w) {
        gtk_window_iconify(w.window);
        return true;
    });
}

bool GtkWindows::unminimize(const std::string& label) {
    return on_window(label, [](NativeWindow& w) {
        gtk_window_deiconify(w.window);
        return true;
    });
}

bool GtkWindows::toggle_maximize(const std::string& label) {
    return on_window(label, [](NativeWindow& w) {
        if (gtk_window_is_maximized(w.window)) {
            gtk_window_unmaximize(w.window);
        } else {
            gtk_window_maximize(w.window);
        }
        return true;
    });
}

bool GtkWindows::set_fullscreen(const std::string& label, bool on) {
    return on_window(label, [&](NativeWindow& w) {
        // The wish is stored even for an unmapped window; the map-event handler reads it to enter
        // full screen later.
        w.want_fullscreen = on;
        if (!on) {
            leave_fullscreen(w);
        } else if (w.mapped) {
            // full_screen_again is called after enter_fullscreen, so full_screen_focus_ hears of
            // the request once the window is already asking for full screen.
            enter_fullscreen(w);
            full_screen_focus_.full_screen_again(w);
        }  // else map-event does it once the window is on its monitor
        return true;
    });
}

bool GtkWindows::focus(const std::string& label) {
    return on_window(label, [this](NativeWindow& w) {
        gtk_window_present(w.window);
        // grab_focus moves the keyboard focus into the view itself, so keys reach the page once
        // the window is presented.
        gtk_widget_grab_focus(GTK_WIDGET(w.view));
        full_screen_focus_.bring_forward(w);
        return true;
    });
}

bool GtkWindows::set_ignore_cursor_events(const std::string& label, bool ignore) {
    return on_window(label, [&](NativeWindow& w) {
        w.ignore_cursor_events = ignore;
        apply_input_shape(w);  // or on map
        return true;
    });
}

bool GtkWindows::set_page_visible(const std::string& label, bool visible) {
    return on_window(label, [&](NativeWindow& w) {
        // Unmapping the view inside its mapped window makes the engine see the page as hidden (no
        // animation frames) while the window keeps its place, size and stacking.
        gtk_widget_set_child_visible(GTK_WIDGET(w.view), visible);
        return true;
    });
}

bool GtkWindows::is_page_visible(const std::string& label) {
    return on_window(label,
                     [](NativeWindow& w) { return bool(gtk_widget_get_child_visible(GTK_WIDGET(w.view))); });
}

bool GtkWindows::close(const std::string& label) {
    return on_window(label, [](NativeWindow& w) {
        // A synthetic delete-event goes through the window's own handlers. If one of them returns
        // TRUE, the window is kept; otherwise it is destroyed.
        GdkEvent* request = gdk_event_new(GDK_DELETE);
        gboolean kept = FALSE;
        g_signal_emit_by_name(w.window, "delete-event", request, &kept);
        gdk_event_free(request);
        if (!kept) gtk_widget_destroy(GTK_WIDGET(w.window));
        return true;
    });
}

bool GtkWindows::destroy(const std::string& label) {
    return on_window(label, [](NativeWindow& w) {
        gtk_widget_destroy(GTK_WIDGET(w.window));
        return true;
    });
}

std::optional<std::string> GtkWindows::url(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::optional<std::string> {
        const char* uri = webkit_web_view_get_uri(w.view);
        if (!uri) return std::nullopt;
        return std::string(uri);
    });
}

bool GtkWindows::navigate(const std::string& label, const std::string& url) {
    return on_window(label, [&](NativeWindow& w) {
        // Only the program's own addresses load; any other URL returns false without navigating.
        if (!is_own_address(url)) return false;
        webkit_web_view_load_uri(w.view, url.c_str());
        return true;
    });
}

std::uint64_t GtkWindows::native_id(const std::string& label) {
    return on_window(label, [](NativeWindow& w) -> std::uint64_t {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
        // Returns 0 when the window is unrealized or is not an X11 window.
        return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_window_get_xid(native) : 0;
    });
}

namespace {

GdkModifierType pointer_state(const NativeWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(w.window)));
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    GdkModifierType mask{};
    // The position is asked for only to get the button mask. Without a realized window or a
    // pointer device, the mask stays empty, so no button counts as held.
    if (native && pointer) gdk_window_get_device_position(native, pointer, nullptr, nullptr, &mask);
    return mask;
}

}  // namespace

bool primary_button_held(const NativeWindow& w) {
    return pointer_state(w) & GDK_BUTTON1_MASK;
}

bool pointer_button_held(const NativeWindow& w) {
    return pointer_state(w) & kHeldButtons;
}

bool GtkWindows::run_page_operation(const std::string& label, const std::string& op) {
    // This runs on the caller's thread, without call_main_for. toggleMaximize and close go back
    // through the public operations, which look the window up again by label.
    NativeWindow* w = find(label);
    if (!w) return false;
    if (op == "minimize") {
        // The window found above is iconified here directly.
        gtk_window_iconify(w->window);
    } else if (op == "toggleMaximize") {
        return toggle_maximize(label);
    } else if (op == "close") {
        return close(label);
    } else if (op == "startDragging") {
        const PointerPress& press = w->last_press;
        // A button of 0 means no press has been recorded, so there is nothing to start a drag
        // from.
        if (!press.button) return false;
        // A click is often released before the page's request gets here; a move begun then would follow
        // the pointer with no button held until the next click, which the page would never see.
        if (primary_button_held(*w)) {
            // drag.begin records the start time. The window manager then takes the move from the
            // held press's root coordinates and timestamp.
            w->drag.begin(UserDrag::Clock::now());
            gtk_window_begin_move_drag(w->window, static_cast<gint>(press.button), press.x_root, press.y_root,
                                       press.time);
        }
    } else {
        return false;
    }
    // startDragging also returns true when the button was already released and no move began; only
    // an unknown op, an unknown label or a missing press gives false.
    return true;
}

}  // namespace vt::platform::gtk
