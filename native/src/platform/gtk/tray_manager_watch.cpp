/*
 * Follows the owner of the system tray selection for the default screen: GTK's clipboard
 * "owner-change" signal calls on_change whenever a tray starts or stops. On a display that is not
 * X11 the constructor stops early, so the selection atom stays 0, no handler is connected and
 * owner() returns 0.
 */
#include "platform/gtk/tray_manager_watch.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <string>

namespace vt::platform {

namespace {

std::string selection_name() {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    int screen = gdk_x11_screen_get_screen_number(gdk_screen_get_default());
    G_GNUC_END_IGNORE_DEPRECATIONS
    return "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
}

}  // namespace

TrayManagerWatch::TrayManagerWatch(std::function<void()> on_change) : on_change_(std::move(on_change)) {
    GdkDisplay* display = gdk_display_get_default();
    if (!GDK_IS_X11_DISPLAY(display)) return;
    std::string name = selection_name();
    selection_ = gdk_x11_get_xatom_by_name_for_display(display, name.c_str());
    GdkAtom atom = gdk_atom_intern(name.c_str(), FALSE);
    clipboard_ = gtk_clipboard_get_for_display(display, atom);
    // False when the display cannot report owner changes; the fallback icon then keeps its icon
    // even without an owner.
    follows_ = gdk_display_request_selection_notification(display, atom);
    handler_ =
        g_signal_connect(clipboard_, "owner-change", G_CALLBACK(+[](GtkClipboard*, GdkEvent*, gpointer data) {
                             static_cast<TrayManagerWatch*>(data)->on_change_();
                         }),
                         this);
}

TrayManagerWatch::~TrayManagerWatch() {
    if (handler_ != 0) g_signal_handler_disconnect(clipboard_, handler_);
}

unsigned long TrayManagerWatch::owner() const {
    GdkDisplay* display = gdk_display_get_default();
    if (selection_ == 0 || !GDK_IS_X11_DISPLAY(display)) return 0;
    // One round trip; None (0) while no tray holds the selection.
    return XGetSelectionOwner(GDK_DISPLAY_XDISPLAY(display), selection_);
}

}  // namespace vt::platform
