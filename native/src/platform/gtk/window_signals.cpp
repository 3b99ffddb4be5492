#include "window_signals.h"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

#include <optional>

#include "platform/loop.h"
#include "platform/scheme.h"

namespace vt::platform::gtk {
namespace {

// A crashing page is reloaded, but not forever: a page that keeps killing its process stays blank.
constexpr int kMaxCrashReloads = 3;
constexpr gint64 kCrashWindowUs = 60 * G_USEC_PER_SEC;

struct Binding {
    NativeWindow* window;
    GtkWindows* owner;
};

void notify(NativeWindow& w, WindowEvent& event) {
    if (!w.handler) return;
    WindowEventHandler handler = w.handler;  // the handler may replace itself
    run_guarded("a window event of " + w.label, [&] { handler(event); });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    WindowEvent event;
    event.kind = WindowEventKind::CloseRequested;
    notify(w, event);
    return event.prevent_close;  // TRUE keeps the window
}

void on_destroy(GtkWidget*, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    binding->owner->forget(binding->window);
}

// weston moves its frame of a window a moment after it has resized the window: the handler hears of
// the window at rest once such a burst is over.
constexpr guint kSettleMs = 300;
// A window that asked for full screen is not at rest before the window manager has had this long to
// answer: weston places it as an ordinary window first and moves it about for a second or more on a busy
// machine, already marked full screen.
constexpr gint64 kFullScreenAnswerUs = 3 * G_USEC_PER_SEC;

// The time the window manager still has to answer the window's full-screen request, in ms; 0 when none.
guint full_screen_answer_ms(const NativeWindow& w) {
    if (!w.want_fullscreen) return 0;
    const gint64 left = w.fullscreen_asked + kFullScreenAnswerUs - g_get_monotonic_time();
    return left > 0 ? guint(left / 1000) + 1 : 0;
}

gboolean on_settled(gpointer data) {
    NativeWindow& w = *static_cast<NativeWindow*>(data);
    w.settle_timer = 0;
    if (const guint answer = full_screen_answer_ms(w)) {
        w.settle_timer = g_timeout_add(answer, on_settled, &w);
        return G_SOURCE_REMOVE;
    }
    WindowEvent event;
    event.kind = WindowEventKind::Settled;
    notify(w, event);  // may destroy the window
    return G_SOURCE_REMOVE;
}

void settle_later(NativeWindow& w) {
    if (w.settle_timer != 0) g_source_remove(w.settle_timer);
    w.settle_timer = g_timeout_add(kSettleMs, on_settled, &w);
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    // Also when only the window's place in its frame changed, as it leaves weston's frame of an ordinary
    // window for full screen: the frame's place and the size stay the same.
    settle_later(w);
    const int scale = scale_of(w);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(configure->window, &frame);
    const PhysicalPosition position{frame.x * scale, frame.y * scale};
    const PhysicalSize size{static_cast<std::uint32_t>(configure->width * scale),
                            static_cast<std::uint32_t>(configure->height * scale)};
    const bool moved = position.x != w.last_position.x || position.y != w.last_position.y;
    const bool resized = size.w != w.last_size.w || size.h != w.last_size.h;
    if (!moved && !resized) return FALSE;
    const bool by_user = w.drag.owns_change(UserDrag::Clock::now(), pointer_button_held(w));
    if (moved) {
        w.last_position = position;
        WindowEvent event;
        event.kind = WindowEventKind::Moved;
        event.position = position;
        event.by_user = by_user;
        notify(w, event);
    }
    if (resized) {
        w.last_size = size;
        WindowEvent event;
        event.kind = WindowEventKind::Resized;
        event.size = size;
        event.by_user = by_user;
        notify(w, event);
    }
    return FALSE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    NativeWindow& w = *binding->window;
    w.mapped = true;
    if (w.want_fullscreen) enter_fullscreen(w);
    apply_input_shape(w);
    binding->owner->mapped(w);
    return FALSE;
}

gboolean on_unmap(GtkWidget*, GdkEvent*, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    w.mapped = false;
    if (w.options.floating) set_size_hints(w, true);  // for the next map, at the size the user left
    return FALSE;
}

// X's focus events come one by one, where the active window's property is read only when the program gets
// to it (full_screen_focus.cpp).
gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    if (w.over_panels) w.had_focus = true;
    return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* state, gpointer data) {
    auto* binding = static_cast<Binding*>(data);
    NativeWindow& w = *binding->window;
    w.minimized = state->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    const bool now_fullscreen = state->changed_mask & state->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
    if (now_fullscreen && w.over_panels && !w.stepped_back) {
        lie_over_panels(w);
        binding->owner->lifted(w);
    }
    return FALSE;
}

// Whether the window manager has put the window on one workspace: its _NET_WM_DESKTOP is set and is
// not 0xFFFFFFFF, every workspace. Unset, as while the window is withdrawn, it has put it nowhere.
bool on_one_workspace(GdkWindow* native) {
    Display* x = GDK_WINDOW_XDISPLAY(native);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(x, GDK_WINDOW_XID(native), gdk_x11_get_xatom_by_name("_NET_WM_DESKTOP"), 0, 1,
                           False, XA_CARDINAL, &type, &format, &count, &after, &data);
    const bool one = status == Success && data && format == 32 && count == 1 &&
                     (*reinterpret_cast<unsigned long*>(data) & 0xFFFFFFFF) != 0xFFFFFFFF;
    if (data) XFree(data);
    return one;
}

// A window on every workspace stays there whoever moves it: openbox's own workspace keys bring the
// program's utility windows, the mini clock, to the workspace of its focused window as they leave it.
// GDK's sticky state cannot tell (openbox sets no sticky state, and GDK drops it at every change of the
// window's states), and GTK takes that state at an unmap for the next map: the property is read.
gboolean on_property(GtkWidget*, GdkEventProperty* property, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    if (!w.options.all_workspaces || property->state != GDK_PROPERTY_NEW_VALUE ||
        !GDK_IS_X11_WINDOW(property->window) ||
        property->atom != gdk_atom_intern_static_string("_NET_WM_DESKTOP"))
        return FALSE;
    if (on_one_workspace(property->window)) gtk_window_stick(w.window);
    return FALSE;
}

// A frameless window that may be resized has no border to grab: a thin band along its edges acts as one.
constexpr int kResizeBand = 5;

std::optional<GdkWindowEdge> resize_edge_at(NativeWindow& w, GtkWidget* view, double x, double y) {
    if (w.options.decorations || !w.options.resizable || w.options.desktop) return std::nullopt;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (!native ||
        gdk_window_get_state(native) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) {
        return std::nullopt;
    }
    const int width = gtk_widget_get_allocated_width(view), height = gtk_widget_get_allocated_height(view);
    const bool left = x < kResizeBand, right = x >= width - kResizeBand;
    const bool top = y < kResizeBand, bottom = y >= height - kResizeBand;
    if (top && left) return GDK_WINDOW_EDGE_NORTH_WEST;
    if (top && right) return GDK_WINDOW_EDGE_NORTH_EAST;
    if (bottom && left) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if (bottom && right) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    if (right) return GDK_WINDOW_EDGE_EAST;
    return std::nullopt;
}

const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
        case GDK_WINDOW_EDGE_NORTH_WEST:
            return "nw-resize";
        case GDK_WINDOW_EDGE_NORTH_EAST:
            return "ne-resize";
        case GDK_WINDOW_EDGE_SOUTH_WEST:
            return "sw-resize";
        case GDK_WINDOW_EDGE_SOUTH_EAST:
            return "se-resize";
        case GDK_WINDOW_EDGE_NORTH:
            return "n-resize";
        case GDK_WINDOW_EDGE_SOUTH:
            return "s-resize";
        case GDK_WINDOW_EDGE_WEST:
            return "w-resize";
        case GDK_WINDOW_EDGE_EAST:
            return "e-resize";
    }
    return "default";
}

gboolean on_motion(GtkWidget* view, GdkEventMotion* motion, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    const auto edge = resize_edge_at(w, view, motion->x, motion->y);
    if (!edge && !w.resize_cursor_shown) return FALSE;
    GdkCursor* cursor =
        edge ? gdk_cursor_new_from_name(gtk_widget_get_display(view), cursor_name(*edge)) : nullptr;
    gdk_window_set_cursor(motion->window, cursor);  // none: the page's own cursor comes back as it moves
    if (cursor) g_object_unref(cursor);
    w.resize_cursor_shown = edge.has_value();
    return edge.has_value();  // on the band the page does not see the pointer
}

gboolean on_button_press(GtkWidget* view, GdkEventButton* press, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    if (press->type == GDK_BUTTON_PRESS && press->button == GDK_BUTTON_PRIMARY) {
        if (auto edge = resize_edge_at(w, view, press->x, press->y)) {
            set_size_hints(w, false);
            // GTK would pass the hints on at its next layout, after the resize below has begun.
            gtk_container_check_resize(GTK_CONTAINER(w.window));
            w.drag.begin(UserDrag::Clock::now());
            gtk_window_begin_resize_drag(w.window, *edge, static_cast<gint>(press->button),
                                         static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                                         press->time);
            return TRUE;
        }
        w.last_press = {press->button, static_cast<gint>(press->x_root), static_cast<gint>(press->y_root),
                        press->time};
    }
    return FALSE;  // the page gets the press too
}

// The window manager's own move or resize (Alt+drag) takes the pointer from the user's press, which the
// program never sees: the view sees the pointer leave with the button held and, mostly, come back after
// the release.
gboolean on_crossing(GtkWidget*, GdkEventCrossing* crossing, gpointer data) {
    UserDrag& drag = static_cast<Binding*>(data)->window->drag;
    if (crossing->detail == GDK_NOTIFY_INFERIOR) return FALSE;  // still inside the view
    if (crossing->type == GDK_LEAVE_NOTIFY) {
        drag.pointer_left(crossing->state & kHeldButtons);
    } else {
        drag.pointer_entered(UserDrag::Clock::now(), crossing->state & kHeldButtons);
    }
    return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (uri && is_own_address(uri)) return FALSE;
    // Top-level loads and frames alike: a page of another origin never runs in our windows.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent load, gpointer data) {
    if (load != WEBKIT_LOAD_FINISHED) return;
    WindowEvent event;
    event.kind = WindowEventKind::Loaded;
    notify(*static_cast<Binding*>(data)->window, event);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
    NativeWindow& w = *static_cast<Binding*>(data)->window;
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    const gint64 now = g_get_monotonic_time();
    if (now - w.crash_window_start > kCrashWindowUs) {
        w.crash_window_start = now;
        w.crash_reloads = 0;
    }
    if (w.crash_reloads >= kMaxCrashReloads) return;
    ++w.crash_reloads;
    webkit_web_view_reload(view);
}

void delete_binding(gpointer data, GClosure*) {
    delete static_cast<Binding*>(data);
}

template <class Handler>
void connect(gpointer instance, const char* signal, Handler handler, NativeWindow& w, GtkWindows& owner) {
    const gulong id = g_signal_connect_data(instance, signal, G_CALLBACK(handler), new Binding{&w, &owner},
                                            delete_binding, GConnectFlags(0));
    w.signal_handlers.emplace_back(instance, id);
}

}  // namespace

bool is_own_address(std::string_view uri) {
    if (uri.substr(0, 6) == "about:") return true;
    const std::string_view origin = kAppOrigin;
    if (uri.substr(0, origin.size()) != origin) return false;
    return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
           uri[origin.size()] == '#';
}

void connect_window_signals(NativeWindow& w, GtkWindows& owner) {
    connect(w.window, "delete-event", on_delete, w, owner);
    connect(w.window, "destroy", on_destroy, w, owner);
    connect(w.window, "configure-event", on_configure, w, owner);
    connect(w.window, "map-event", on_map, w, owner);
    connect(w.window, "unmap-event", on_unmap, w, owner);
    connect(w.window, "window-state-event", on_window_state, w, owner);
    connect(w.window, "focus-in-event", on_focus_in, w, owner);
    connect(w.window, "property-notify-event", on_property, w, owner);
    connect(w.view, "button-press-event", on_button_press, w, owner);
    connect(w.view, "motion-notify-event", on_motion, w, owner);
    connect(w.view, "enter-notify-event", on_crossing, w, owner);
    connect(w.view, "leave-notify-event", on_crossing, w, owner);
    connect(w.view, "decide-policy", on_decide_policy, w, owner);
    connect(w.view, "web-process-terminated", on_web_process_terminated, w, owner);
    connect(w.view, "load-changed", on_load_changed, w, owner);
}

void disconnect_window_signals(NativeWindow& w) {
    for (const auto& [instance, id] : w.signal_handlers) g_signal_handler_disconnect(instance, id);
    w.signal_handlers.clear();
    if (w.settle_timer != 0) g_source_remove(w.settle_timer);
    w.settle_timer = 0;
}

}  // namespace vt::platform::gtk
