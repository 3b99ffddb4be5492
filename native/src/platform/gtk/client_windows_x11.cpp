/*
 * Reads the window manager's managed windows through Xlib window properties and turns each one
 * into a ClientWindow. The constructor interns every atom once. listed reads the stacking list
 * from the root window, read_window queries one window's attributes, root-relative position and
 * EWMH properties, and read chains the two. root_children and frame_of walk the X window tree for
 * callers that need the server's own stacking order. With a null display the atoms stay None, and
 * listed, root_children and frame_of return empty or None.
 */
#include "platform/gtk/client_windows_x11.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <memory>

namespace vt::platform::gtk {

namespace {

struct XFreer {
    void operator()(void* data) const {
        // The deleter frees what Xlib allocated and skips an empty holder.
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
    // Asks for at most 4096 32-bit items from offset 0 without deleting the property; after is not
    // read, so a longer list ends there.
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format, &count,
                           &after, &raw) != Success) {
        return {};
    }
    std::unique_ptr<unsigned char, XFreer> data(raw);
    // A missing property comes back with actual_type None, and so does a property of another type
    // or format; all of these give an empty list.
    if (!data || format != 32 || actual_type != type) return {};
    // Xlib returns format-32 items as longs, so reading them as unsigned long matches the buffer's
    // layout on 64-bit machines too.
    const unsigned long* items = reinterpret_cast<const unsigned long*>(data.get());
    return std::vector<unsigned long>(items, items + count);
}

// Left, right, top and bottom, as _NET_FRAME_EXTENTS and _GTK_FRAME_EXTENTS give them.
Insets insets_property(Display* display, Window window, Atom property) {
    std::vector<unsigned long> v = long_property(display, window, property, XA_CARDINAL);
    // Anything other than exactly four values gives zero insets.
    if (v.size() != 4) return {};
    // Each side is capped at 0xffff, e.g. 70000 becomes 65535.
    auto side = [](unsigned long n) { return static_cast<std::uint32_t>(std::min(n, 0xffffUL)); };
    return {side(v[0]), side(v[1]), side(v[2]), side(v[3])};
}

bool contains(const std::vector<unsigned long>& items, Atom atom) {
    return std::find(items.begin(), items.end(), atom) != items.end();
}

struct TreeNode {
    Window parent = None;
    std::vector<Window> children;  // bottom to top
};

// None as the parent once `window` is gone.
TreeNode query_tree(Display* display, Window window) {
    TreeNode node;
    Window root = None;
    Window* raw = nullptr;
    unsigned int count = 0;
    // A failed query gives an empty node whose parent is None, which frame_of reads as a window
    // that is gone.
    if (!XQueryTree(display, window, &root, &node.parent, &raw, &count)) return {};
    std::unique_ptr<Window, XFreer> children(raw);
    if (children) node.children.assign(children.get(), children.get() + count);
    return node;
}

}  // namespace

ClientWindowReader::ClientWindowReader(Display* display) : display_(display) {
    if (!display_) return;
    stacking_ = XInternAtom(display_, "_NET_CLIENT_LIST_STACKING", False);
    pid_ = XInternAtom(display_, "_NET_WM_PID", False);
    state_ = XInternAtom(display_, "_NET_WM_STATE", False);
    state_fullscreen_ = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    state_hidden_ = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    type_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    type_desktop_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    type_dock_ = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    frame_extents_ = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    gtk_frame_extents_ = XInternAtom(display_, "_GTK_FRAME_EXTENTS", False);
}

std::vector<Window> ClientWindowReader::listed() const {
    if (!display_) return {};
    std::vector<Window> ids;
    for (unsigned long id : long_property(display_, DefaultRootWindow(display_), stacking_, XA_WINDOW))
        ids.push_back(static_cast<Window>(id));
    return ids;
}

std::vector<Window> ClientWindowReader::root_children() const {
    if (!display_) return {};
    return query_tree(display_, DefaultRootWindow(display_)).children;
}

Window ClientWindowReader::frame_of(Window window) const {
    if (!display_) return None;
    const Window root = DefaultRootWindow(display_);
    // Frames nest a client a few windows deep; the bound only guards against a tree changing under us.
    for (int depth = 0; depth < 16 && window != None; ++depth) {
        const Window parent = query_tree(display_, window).parent;
        // E.g. client C in frame F under the root: the first step finds parent F and moves up, the
        // second finds the root and returns F; a direct child of the root returns itself.
        if (parent == root) return window;
        window = parent;
    }
    // A window that vanished, or a chain deeper than 16 levels, gives None.
    return None;
}

bool ClientWindowReader::is_window_property(Atom property) const {
    // The per-window properties only; stacking_ is left out because it lives on the root.
    return property == pid_ || property == state_ || property == type_ || property == frame_extents_ ||
           property == gtk_frame_extents_;
}

std::vector<ClientWindow> ClientWindowReader::read() const {
    return read_windows(listed());
}

std::vector<ClientWindow> ClientWindowReader::read_windows(const std::vector<Window>& ids) const {
    std::vector<ClientWindow> found;
    for (Window id : ids) {
        if (std::optional<ClientWindow> window = read_window(id)) found.push_back(*window);
    }
    return found;
}

// A window that vanished mid-read fails its queries and is left out.
std::optional<ClientWindow> ClientWindowReader::read_window(Window id) const {
    Display* d = display_;
    XWindowAttributes attributes{};
    // The attributes give the size and map state; width and height exclude the border.
    if (!XGetWindowAttributes(d, id, &attributes)) return std::nullopt;
    Window child = 0;
    int x = 0;
    int y = 0;
    // Translating the window's origin to the root gives its place on the virtual screen, whatever
    // frames lie between.
    if (!XTranslateCoordinates(d, id, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return std::nullopt;

    ClientWindow window;
    window.id = id;
    std::vector<unsigned long> pid = long_property(d, id, pid_, XA_CARDINAL);
    // Only the first item counts; a missing _NET_WM_PID leaves 0.
    window.pid = pid.empty() ? 0 : static_cast<std::int64_t>(pid.front());
    std::vector<unsigned long> types = long_property(d, id, type_, XA_ATOM);
    if (contains(types, type_desktop_)) window.kind = ClientKind::Desktop;
    // Dock is checked last, so a window typed both desktop and dock counts as a dock.
    if (contains(types, type_dock_)) window.kind = ClientKind::Dock;
    std::vector<unsigned long> states = long_property(d, id, state_, XA_ATOM);
    // Minimised windows and those on another workspace are unmapped by the window manager.
    window.hidden = contains(states, state_hidden_) || attributes.map_state != IsViewable;
    window.fullscreen = contains(states, state_fullscreen_);
    window.x = x;
    window.y = y;
    window.w = static_cast<std::uint32_t>(std::max(attributes.width, 0));
    // Negative sizes are clamped to 0 before the cast to unsigned.
    window.h = static_cast<std::uint32_t>(std::max(attributes.height, 0));
    // frame holds the window manager's decorations and shadow the margins the program draws;
    // either is zero when its property is unset or malformed.
    window.frame = insets_property(d, id, frame_extents_);
    window.shadow = insets_property(d, id, gtk_frame_extents_);
    return window;
}

}  // namespace vt::platform::gtk
