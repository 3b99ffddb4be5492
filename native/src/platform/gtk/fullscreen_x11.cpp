// The managed top-level windows from the window manager's EWMH list, for the full-screen rule.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/fullscreen_scan.h"
#include "platform/gtk/x_display.h"

namespace vt::platform {

namespace {

struct XFreer {
    void operator()(unsigned char* data) const {
        if (data) XFree(data);
    }
};

// The 32-bit items of a window property (XIDs, atoms, cardinals), as unsigned longs.
std::vector<unsigned long> long_property(Display* display, Window window, Atom property, Atom type) {
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format, &count,
                           &after, &raw) != Success) {
        return {};
    }
    std::unique_ptr<unsigned char, XFreer> data(raw);
    if (!data || format != 32 || actual_type != type) return {};
    const unsigned long* items = reinterpret_cast<const unsigned long*>(data.get());
    return std::vector<unsigned long>(items, items + count);
}

bool contains(const std::vector<unsigned long>& items, Atom atom) {
    return std::find(items.begin(), items.end(), atom) != items.end();
}

class X11FullscreenScan final : public FullscreenScan {
public:
    X11FullscreenScan() : display_(gtk::open_own_display()) {
        if (!display_) return;
        Display* d = display_.get();
        stacking_ = XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False);
        pid_ = XInternAtom(d, "_NET_WM_PID", False);
        state_ = XInternAtom(d, "_NET_WM_STATE", False);
        state_fullscreen_ = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        state_hidden_ = XInternAtom(d, "_NET_WM_STATE_HIDDEN", False);
        type_ = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
        type_desktop_ = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
        type_dock_ = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    }

    std::vector<ClientWindow> client_windows() override {
        if (!display_) return {};
        Display* d = display_.get();
        std::vector<ClientWindow> found;
        for (unsigned long id : long_property(d, DefaultRootWindow(d), stacking_, XA_WINDOW)) {
            if (std::optional<ClientWindow> window = read_window(static_cast<Window>(id)))
                found.push_back(*window);
        }
        return found;
    }

private:
    // A window that vanished mid-scan fails its queries and is left out.
    std::optional<ClientWindow> read_window(Window id) {
        Display* d = display_.get();
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(d, id, &attributes)) return std::nullopt;
        Window child = 0;
        int x = 0;
        int y = 0;
        if (!XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;

        ClientWindow window;
        window.id = id;
        std::vector<unsigned long> pid = long_property(d, id, pid_, XA_CARDINAL);
        window.pid = pid.empty() ? 0 : static_cast<std::int64_t>(pid.front());
        std::vector<unsigned long> types = long_property(d, id, type_, XA_ATOM);
        if (contains(types, type_desktop_)) window.kind = ClientKind::Desktop;
        if (contains(types, type_dock_)) window.kind = ClientKind::Dock;
        std::vector<unsigned long> states = long_property(d, id, state_, XA_ATOM);
        // Minimised windows and those on another workspace are unmapped by the window manager.
        window.hidden = contains(states, state_hidden_) || attributes.map_state != IsViewable;
        window.fullscreen = contains(states, state_fullscreen_);
        window.x = x;
        window.y = y;
        window.w = static_cast<std::uint32_t>(std::max(attributes.width, 0));
        window.h = static_cast<std::uint32_t>(std::max(attributes.height, 0));
        return window;
    }

    gtk::DisplayPtr display_;
    Atom stacking_ = None, pid_ = None, state_ = None, state_fullscreen_ = None, state_hidden_ = None;
    Atom type_ = None, type_desktop_ = None, type_dock_ = None;
};

}  // namespace

std::unique_ptr<FullscreenScan> make_x11_fullscreen_scan() {
    return std::make_unique<X11FullscreenScan>();
}

}  // namespace vt::platform
