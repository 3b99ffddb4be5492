#include "wm_request.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace vt::platform::gtk {
namespace {

// EWMH source indication of a request that represents a direct user action.
constexpr long kSourceUser = 2;
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;

}  // namespace

void send_wm_request(GdkWindow* window, const char* message, const WmRequestData& data) {
    if (!window || !GDK_IS_X11_WINDOW(window)) return;
    GdkDisplay* display = gdk_window_get_display(window);
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = gdk_x11_window_get_xid(window);
    request.xclient.message_type = gdk_x11_get_xatom_by_name_for_display(display, message);
    request.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) request.xclient.data.l[i] = data[i];
    Display* x = gdk_x11_display_get_xdisplay(display);
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &request);
}

// The server's time now, not GDK's last user time: a request made over D-Bus or through a key grab follows
// no event of the program's own, and GDK's time is then 0 or old. xfwm4 takes a pager's request with time 0
// as an application's and may refuse it the focus.
void activate_for_user(GdkWindow* window) {
    if (!window || !GDK_IS_X11_WINDOW(window)) return;
    const long time = static_cast<long>(gdk_x11_get_server_time(window));
    send_wm_request(window, "_NET_ACTIVE_WINDOW", {kSourceUser, time, 0, 0, 0});
}

void restack_under(GdkWindow* window, GdkWindow* sibling) {
    if (!sibling || !GDK_IS_X11_WINDOW(sibling)) return;
    send_wm_request(window, "_NET_RESTACK_WINDOW",
                    {kSourceUser, static_cast<long>(gdk_x11_window_get_xid(sibling)), Below, 0, 0});
}

namespace {

void renew_state(GdkWindow* window, const char* state_name) {
    if (!window || !GDK_IS_X11_WINDOW(window)) return;
    const long state =
        static_cast<long>(gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(window), state_name));
    send_wm_request(window, "_NET_WM_STATE", {kStateRemove, state, 0, kSourceUser, 0});
    send_wm_request(window, "_NET_WM_STATE", {kStateAdd, state, 0, kSourceUser, 0});
}

}  // namespace

void renew_full_screen(GdkWindow* window) {
    renew_state(window, "_NET_WM_STATE_FULLSCREEN");
}

void renew_keep_above(GdkWindow* window) {
    renew_state(window, "_NET_WM_STATE_ABOVE");
}

}  // namespace vt::platform::gtk
