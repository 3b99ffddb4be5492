#include "x_errors_x11.h"

#include <gdk/gdkx.h>

#include <array>
#include <cstdio>

// Xlib's own header, for XESetWireToError and the wire form of an error. It defines min and max as
// macros: it comes after every other header, and they go again.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace vt::platform::gtk {
namespace {

using WireToError = Bool (*)(Display*, XErrorEvent*, xError*);
constexpr int kErrorCodes = 256;

// GDK's traps form a stack, and an error goes to the innermost open trap whose requests it belongs to.
// One trap stays open at the bottom for the program's life: an error no other trap takes lands there.
// Only GDK's main-thread connection is watched, so all of this runs on the main thread.
struct ErrorKeeper {
    GdkDisplay* display = nullptr;
    std::array<WireToError, kErrorCodes> passed_on{};  // Xlib's converters before ours, by error code
    std::array<XErrorEvent, kErrorCodes> last_seen{};  // the latest error of each code, for the report
    bool look_queued = false;
    bool reported = false;
};

ErrorKeeper keeper;

void report(const XErrorEvent& error) {
    char text[80] = {};
    XGetErrorText(gdk_x11_display_get_xdisplay(keeper.display), error.error_code, text, sizeof text - 1);
    std::fprintf(stderr,
                 "vellumtide: an X error nothing waited for was ignored: %s (request %d.%d, resource 0x%lx); "
                 "later ones are not told\n",
                 text, error.request_code, error.minor_code, error.resourceid);
}

// Whether an error fell to the bottom trap since the last look; the trap is opened anew either way. Popping
// it syncs with the server only when requests are still unanswered.
gboolean look_at_bottom_trap(gpointer) {
    keeper.look_queued = false;
    const int code = gdk_x11_display_error_trap_pop(keeper.display);
    gdk_x11_display_error_trap_push(keeper.display);
    if (code != Success && !keeper.reported) {
        keeper.reported = true;
        report(keeper.last_seen[static_cast<unsigned char>(code)]);
    }
    return G_SOURCE_REMOVE;
}

// Sees each error of GDK's display before GDK's handler and passes it on; it may not call X itself.
Bool on_error(Display* display, XErrorEvent* error, xError* wire) {
    const auto code = static_cast<unsigned char>(error->error_code);
    if (WireToError before = keeper.passed_on[code]; before && !before(display, error, wire)) return False;
    if (keeper.reported) return True;
    keeper.last_seen[code] = *error;
    if (!keeper.look_queued) {
        keeper.look_queued = true;
        g_idle_add(look_at_bottom_trap, nullptr);
    }
    return True;
}

}  // namespace

void keep_x_errors_from_ending(GdkDisplay* display) {
    if (!GDK_IS_X11_DISPLAY(display) || keeper.display) return;
    keeper.display = display;
    gdk_x11_display_error_trap_push(display);  // never popped but to look
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    for (int code = 1; code < kErrorCodes; ++code) {
        keeper.passed_on[code] = XESetWireToError(xdisplay, code, on_error);
    }
}

}  // namespace vt::platform::gtk
