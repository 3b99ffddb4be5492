#include "full_screen_focus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <optional>

#include "gtk_windows.h"

namespace vt::platform::gtk {

namespace {

Atom active_window_atom() {
    return gdk_x11_get_xatom_by_name("_NET_ACTIVE_WINDOW");
}

Window read_active_window(Display* x) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = None;
    const int status = XGetWindowProperty(x, DefaultRootWindow(x), active_window_atom(), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    if (status == Success && data && type == XA_WINDOW && format == 32 && count == 1)
        active = *reinterpret_cast<Window*>(data);
    if (data) XFree(data);
    return active;
}

// The centre of a window in root coordinates; none once it has gone.
std::optional<GdkPoint> centre_of(GdkDisplay* display, Window window) {
    Display* x = gdk_x11_display_get_xdisplay(display);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    Window child = None;
    int cx = 0, cy = 0;
    const bool read = XGetWindowAttributes(x, window, &attributes) &&
                      XTranslateCoordinates(x, window, DefaultRootWindow(x), attributes.width / 2,
                                            attributes.height / 2, &cx, &cy, &child);
    if (gdk_x11_display_error_trap_pop(display) != 0 || !read) return std::nullopt;
    return GdkPoint{cx, cy};
}

bool contains(const GdkRectangle& area, GdkPoint point) {
    return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y &&
           point.y < area.y + area.height;
}

Window xid_of(const NativeWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_window_get_xid(native) : None;
}

}  // namespace

FullScreenFocus::FullScreenFocus(std::function<std::vector<NativeWindow*>()> windows)
    : windows_(std::move(windows)) {
    GdkWindow* root = gdk_get_default_root_window();
    if (!GDK_IS_X11_WINDOW(root)) return;
    gdk_window_set_events(root, GdkEventMask(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(root, on_root_event, this);
    active_ = read_active_window(GDK_WINDOW_XDISPLAY(root));
}

FullScreenFocus::~FullScreenFocus() {
    GdkWindow* root = gdk_get_default_root_window();
    if (GDK_IS_X11_WINDOW(root)) gdk_window_remove_filter(root, on_root_event, this);
}

GdkFilterReturn FullScreenFocus::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* event = static_cast<XEvent*>(xevent);
    if (event->type == PropertyNotify && event->xproperty.atom == active_window_atom())
        static_cast<FullScreenFocus*>(self)->follow_active_window();
    return GDK_FILTER_CONTINUE;
}

// The main window, as the program brings it forward: the window manager may not make it active while a
// clock holds the focus (fluxbox), so the clocks of its monitor step back at once.
void FullScreenFocus::bring_forward(const NativeWindow& w) {
    if (w.over_panels || w.options.always_on_top) return;
    int x = 0, y = 0, width = 0, height = 0;
    gtk_window_get_position(w.window, &x, &y);
    gtk_window_get_size(w.window, &width, &height);
    give_way_at(GdkPoint{x + width / 2, y + height / 2});
}

// Other programs' windows leave the clocks over them: some window managers hand the focus to windows
// mapped without asking for it.
void FullScreenFocus::follow_active_window() {
    GdkDisplay* display = gdk_display_get_default();
    const Window active = read_active_window(gdk_x11_display_get_xdisplay(display));
    if (active == active_) return;
    active_ = active;
    const std::vector<NativeWindow*> windows = windows_();
    const bool main_active = std::any_of(windows.begin(), windows.end(), [active](const NativeWindow* w) {
        return xid_of(*w) == active && !w->over_panels && !w->options.always_on_top;
    });
    give_way_at(main_active ? centre_of(display, active) : std::nullopt);
}

// Full-screen windows whose monitor holds `main_window_centre` step back; the others lie over all again.
void FullScreenFocus::give_way_at(std::optional<GdkPoint> main_window_centre) {
    for (NativeWindow* w : windows_()) {
        if (!w->over_panels || w->options.always_on_top) continue;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w->window));
        if (!native) continue;
        GdkRectangle area{};
        gdk_window_get_frame_extents(native, &area);
        const bool gives_way = main_window_centre && contains(area, *main_window_centre);
        if (gives_way == w->stepped_back) continue;
        w->stepped_back = gives_way;
        if (gives_way)
            step_back(*w);
        else
            lie_over_panels(*w);
    }
}

}  // namespace vt::platform::gtk
