#include "full_screen_focus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "client_windows_x11.h"
#include "gtk_windows.h"
#include "wm_request.h"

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

// The centre of another client's window in root coordinates; none once it has gone.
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

// The centre of a mapped window's frame in root coordinates.
GdkPoint centre_of(const NativeWindow& w) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(w.window)), &frame);
    return GdkPoint{frame.x + frame.width / 2, frame.y + frame.height / 2};
}

// Unmapped by the window manager with its workspace: shown by the program and not minimised, yet not
// mapped. Asked of GDK's state and of the server, which are current as the active window's change is read,
// where the window's own map and unmap signals may come after it.
bool on_workspace_not_shown(const NativeWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (!native || !GDK_IS_X11_WINDOW(native) || !gtk_widget_get_visible(GTK_WIDGET(w.window)) ||
        gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)
        return false;
    GdkDisplay* display = gdk_window_get_display(native);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    const bool read =
        XGetWindowAttributes(GDK_WINDOW_XDISPLAY(native), gdk_x11_window_get_xid(native), &attributes);
    return gdk_x11_display_error_trap_pop(display) == 0 && read && attributes.map_state == IsUnmapped;
}

bool contains(const GdkRectangle& area, GdkPoint point) {
    return point.x >= area.x && point.x < area.x + area.width && point.y >= area.y &&
           point.y < area.y + area.height;
}

Window xid_of(const NativeWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    return native && GDK_IS_X11_WINDOW(native) ? gdk_x11_window_get_xid(native) : None;
}

// A full-screen window that lies over the panels of its monitor: a clock, not the saver.
bool is_covering(const NativeWindow& w) {
    return w.over_panels && !w.options.always_on_top && gtk_widget_get_window(GTK_WIDGET(w.window));
}

// Kept over all others and given the keyboard when shown: the screen saver.
bool is_screen_saver(const NativeWindow& w) {
    return w.options.always_on_top && w.options.focus;
}

// A small window kept over all others, the mini clock.
bool is_floating_on_top(const NativeWindow& w) {
    return w.options.floating && w.options.always_on_top && w.mapped;
}

std::string_view window_manager_name() {
    const char* name = gdk_x11_screen_get_window_manager_name(gdk_screen_get_default());
    return name ? name : "";
}

// xfwm4's way with full-screen windows that lose the focus (see follow_active_window).
bool drops_above_from_unfocused_full_screen() {
    return window_manager_name() == "Xfwm4";
}

// xfwm4 puts a full-screen window into its layer of full-screen windows as it takes the focus, under the
// windows kept "above": the clocks that never had the focus, the mini clock.
bool keeps_above_over_focused_full_screen() {
    return window_manager_name() == "Xfwm4";
}

// fluxbox raises windows by itself as the focus moves: the full-screen windows of the monitor the focus
// has left, and a quarter of a second later the window it gave the focus to, to the front of its layer in
// its own order, which a restack leaves alone (it changes the X server's order only). It raises no window
// without the focus when asked.
bool raises_as_the_focus_moves() {
    return window_manager_name() == "Fluxbox";
}

// Asks for the focus for the program's window of `label`, unless it is hidden or has the focus; whether
// it asked.
bool activate_unless_active(const std::vector<NativeWindow*>& windows, const std::string& label,
                            unsigned long active) {
    auto found = std::find_if(windows.begin(), windows.end(), [&](const NativeWindow* w) {
        return w->label == label && w->mapped && xid_of(*w) != active;
    });
    if (found == windows.end()) return false;
    activate_for_user(gtk_widget_get_window(GTK_WIDGET((*found)->window)));
    return true;
}

// openbox keeps the mini clock, a utility window of the program, in the layer of the program's windows, but
// of the one whose layer it worked out last. Of two clocks on one place (mirrored monitors) the one without
// the focus lies in its layer of windows kept above, under the focused one in its full-screen layer, and
// left the mini clock there, under that clock.
bool takes_the_layer_worked_out_last() {
    return window_manager_name() == "Openbox";
}

// The savers bottom to top as the X server stacks the frames that hold them.
std::vector<NativeWindow*> bottom_to_top(std::vector<NativeWindow*> savers) {
    GdkDisplay* display = gdk_display_get_default();
    const ClientWindowReader reader(gdk_x11_display_get_xdisplay(display));
    gdk_x11_display_error_trap_push(display);  // a frame may go while it is looked for
    const std::vector<Window> frames = reader.root_children();
    std::unordered_map<const NativeWindow*, std::ptrdiff_t> heights;
    for (const NativeWindow* saver : savers) {
        heights[saver] =
            std::find(frames.begin(), frames.end(), reader.frame_of(xid_of(*saver))) - frames.begin();
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    std::stable_sort(savers.begin(), savers.end(),
                     [&](const NativeWindow* a, const NativeWindow* b) { return heights[a] < heights[b]; });
    return savers;
}

// The savers over all again once the window manager has moved the focus. On xfwm4 "above" asked for anew
// lifts a saver into the layer of windows kept above, over its panels and the clocks; on fluxbox each clock
// is restacked under the lowest saver that lies over its centre: where monitors are mirrored, several do,
// and under the higher one the clock would lie over the lower. openbox keeps the savers without the focus in
// its layer of windows kept above, the clocks' on mirrored monitors, and puts a saver that leaves its
// full-screen layer under them: raised, each saver lies over the clocks again.
void keep_savers_over_all(const std::vector<NativeWindow*>& windows) {
    std::vector<NativeWindow*> savers;
    for (NativeWindow* w : windows) {
        if (is_screen_saver(*w) && w->mapped) savers.push_back(w);
    }
    for (NativeWindow* saver : savers) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(saver->window));
        if (keeps_above_over_focused_full_screen()) renew_keep_above(native);
        if (takes_the_layer_worked_out_last()) gdk_window_raise(native);
    }
    if (!raises_as_the_focus_moves() || savers.empty()) return;
    savers = bottom_to_top(std::move(savers));
    for (NativeWindow* clock : windows) {
        if (!is_covering(*clock) || !clock->mapped) continue;
        auto lowest = std::find_if(savers.begin(), savers.end(), [&](const NativeWindow* saver) {
            GdkRectangle area{};
            gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(saver->window)), &area);
            return contains(area, centre_of(*clock));
        });
        if (lowest != savers.end()) {
            restack_under(gtk_widget_get_window(GTK_WIDGET(clock->window)),
                          gtk_widget_get_window(GTK_WIDGET((*lowest)->window)));
        }
    }
}

// kwin raises the main window as it takes the focus, and the clocks under it are restacked there, all in
// its layer of windows kept above with the mini clock, over which they then lie.
bool raises_focused_over_floating() {
    return window_manager_name() == "KWin";
}

// xfwm4 moves the mini clock, a utility window of the program, into the layer of the program's window it
// last moved: a clock taking the focus drags it into the full-screen layer, under the clocks kept "above"
// since they went full screen. "Above" asked for anew, after the program's own requests, lifts it over them.
// On kwin a raise, after the program's restacks, puts it over the program's other windows again.
void keep_floating_on_top(const std::vector<NativeWindow*>& windows) {
    for (NativeWindow* w : windows) {
        if (!is_floating_on_top(*w)) continue;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w->window));
        if (keeps_above_over_focused_full_screen()) renew_keep_above(native);
        if (raises_focused_over_floating()) gdk_window_raise(native);
    }
}

// A clock openbox keeps in its full-screen layer: the active one, one on another monitor than the active
// window, any while none is active. Stepped back, a clock lies under the main window, in its layer.
NativeWindow* clock_in_full_screen_layer(const std::vector<NativeWindow*>& windows, unsigned long active) {
    std::optional<GdkPoint> active_centre;
    if (active != None) active_centre = centre_of(gdk_display_get_default(), active);
    for (NativeWindow* w : windows) {
        if (!is_covering(*w) || !w->mapped || w->stepped_back) continue;
        if (xid_of(*w) == active) return w;
    }
    for (NativeWindow* w : windows) {
        if (!is_covering(*w) || !w->mapped || w->stepped_back) continue;
        GdkRectangle area{};
        gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(w->window)), &area);
        if (!active_centre || !contains(area, *active_centre)) return w;
    }
    return nullptr;
}

// "Above" asked for anew on a clock of openbox's full-screen layer makes openbox work out the layers of the
// program's utility windows again from that clock's: the mini clock comes over every clock.
void float_in_the_highest_layer(const std::vector<NativeWindow*>& windows, unsigned long active) {
    if (!takes_the_layer_worked_out_last() ||
        std::none_of(windows.begin(), windows.end(),
                     [](const NativeWindow* w) { return is_floating_on_top(*w); }))
        return;
    if (NativeWindow* clock = clock_in_full_screen_layer(windows, active))
        renew_keep_above(gtk_widget_get_window(GTK_WIDGET(clock->window)));
}

// fluxbox keeps a focused full-screen window in the layer of windows kept above and raises it there, over
// the mini clock; icewm lifts it into a layer of its own. kwin lifts a full-screen window into its layer
// of active ones while it or a window on another monitor has the focus, with every window of the program
// on that monitor, the mini clock among them, in the order they were last raised: the clock raised as it
// takes the focus comes over the mini clock. All three restack a clock under the mini clock when asked.
// openbox keeps the mini clock over the clocks itself (float_in_the_highest_layer), xfwm4 once "above"
// is asked for anew (keep_floating_on_top), and openbox would take the request as one to lower the clock
// under every window of its layer, panels among them.
bool stacks_full_screen_over_floating() {
    const std::string_view name = window_manager_name();
    return name == "Fluxbox" || name.substr(0, 5) == "IceWM" || name == "KWin";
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
    if (replaced_under_source_ != 0) g_source_remove(replaced_under_source_);
    GdkWindow* root = gdk_get_default_root_window();
    if (GDK_IS_X11_WINDOW(root)) gdk_window_remove_filter(root, on_root_event, this);
}

GdkFilterReturn FullScreenFocus::on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* event = static_cast<XEvent*>(xevent);
    if (event->type == PropertyNotify && event->xproperty.atom == active_window_atom())
        static_cast<FullScreenFocus*>(self)->follow_active_window();
    return GDK_FILTER_CONTINUE;
}

// The main window, as the program brings it forward for the user. The window manager may refuse it the
// focus while a full-screen window holds it (fluxbox maps it under that window), so the request says the
// user asked, and the clocks of its monitor give way at once rather than when the focus moves.
void FullScreenFocus::bring_forward(NativeWindow& w) {
    if (is_screen_saver(w)) return cover_screen(w);
    if (w.over_panels || w.options.always_on_top) return;
    w.forward_on_map = !w.mapped;
    if (w.mapped) come_forward(w);
}

void FullScreenFocus::mapped(NativeWindow& w) {
    if (is_floating_on_top(w)) {
        // fluxbox maps a window that takes no focus under a focused full-screen window.
        float_over_full_screen(w);
        for (NativeWindow* clock : windows_()) keep_floating_over(*clock);
    }
    if (is_covering(w)) keep_floating_over(w);
    w.mapped_under = keep_under_lifted(w);
    if (is_floating_on_top(w) || is_covering(w)) float_in_the_highest_layer(windows_(), active_);
    if (!w.forward_on_map) return;
    w.forward_on_map = false;
    come_forward(w);
}

// A clock put back on its monitor while the saver runs is raised as it goes full screen again: where
// openbox sizes mirrored monitors' windows its own way, each put-back lifted the larger monitor's clock over
// the savers and it took the focus. The savers are raised over it, and the first asks for the focus again,
// as the user's: openbox keeps the focused one in its full-screen layer, the others in the clock's.
void FullScreenFocus::lifted(NativeWindow& w) {
    keep_floating_over(w);
    float_in_the_highest_layer(windows_(), active_);
    if (is_screen_saver(w)) return keep_savers_over_all(windows_());
    if (!focus_before_saver_ || !is_covering(w)) return;
    NativeWindow* first = nullptr;
    for (NativeWindow* saver : windows_()) {
        if (!is_screen_saver(*saver) || !saver->mapped) continue;
        gdk_window_raise(gtk_widget_get_window(GTK_WIDGET(saver->window)));
        if (!first) first = saver;
    }
    if (first) come_forward(*first);
}

void FullScreenFocus::full_screen_again(NativeWindow& w) {
    keep_under_lifted(w);
}

// A clock that gave way to the main window stays directly under it when the program puts it back on its
// monitor or shows it again after a full-screen program hid it: it leaves full screen and asks for it anew
// still giving way, without the raise, but fluxbox puts a window that asks for full screen at the top of
// the focused window's layer, the main window's. Whether it is kept under the main window.
bool FullScreenFocus::keep_under_lifted(NativeWindow& clock) {
    if (!is_covering(clock) || !clock.mapped || !clock.stepped_back) return false;
    NativeWindow* main = lifted_window(windows_());
    if (!main) return false;
    restack_under(gtk_widget_get_window(GTK_WIDGET(clock.window)),
                  gtk_widget_get_window(GTK_WIDGET(main->window)));
    return true;
}

NativeWindow* FullScreenFocus::lifted_window(const std::vector<NativeWindow*>& windows) const {
    auto lifted = std::find_if(windows.begin(), windows.end(),
                               [this](const NativeWindow* w) { return w->label == lifted_ && w->mapped; });
    return lifted == windows.end() ? nullptr : *lifted;
}

// The saver as the program shows it: asked for as by the user, as fluxbox otherwise refuses it the focus
// and maps it under the focused window of its monitor. The first one notes which window of the program
// had the focus before.
void FullScreenFocus::cover_screen(NativeWindow& saver) {
    if (!focus_before_saver_) {
        const std::vector<NativeWindow*> windows = windows_();
        auto focused = std::find_if(windows.begin(), windows.end(), [this](const NativeWindow* w) {
            return active_ != None && w->mapped && xid_of(*w) == active_;
        });
        focus_before_saver_ = focused == windows.end() ? std::string() : (*focused)->label;
    }
    saver.forward_on_map = !saver.mapped;
    if (saver.mapped) come_forward(saver);
}

// The last saver window has gone: the keyboard goes back to the window of the program that had it, which
// the window manager may not do (openbox gives the focus back to no window kept off the taskbar, as a
// clock is). xfwm4 passes the focus on as the saver goes, and under load after this request: the window
// asks again once the window manager has named another. Other programs' windows get the focus back from
// the window manager.
void FullScreenFocus::gone(const NativeWindow& w) {
    const std::vector<NativeWindow*> windows = windows_();
    if (w.stepped_back && lifted_window(windows)) {
        replaced_under_ = w.label;
        if (replaced_under_source_ == 0) replaced_under_source_ = g_idle_add(forget_replaced_under, this);
    }
    if (!is_screen_saver(w) || !focus_before_saver_ ||
        std::any_of(windows.begin(), windows.end(),
                    [](const NativeWindow* other) { return is_screen_saver(*other); }))
        return;
    const std::string before = *std::exchange(focus_before_saver_, std::nullopt);
    if (activate_unless_active(windows, before, active_)) focus_after_saver_ = before;
}

gboolean FullScreenFocus::forget_replaced_under(gpointer self) {
    auto* focus = static_cast<FullScreenFocus*>(self);
    focus->replaced_under_.clear();
    focus->replaced_under_source_ = 0;
    return G_SOURCE_REMOVE;
}

// A clock the program builds anew in place of one under the main window (found off its monitor) gives way
// from the start: not raised as it goes full screen, restacked under the main window as it maps, and the
// focus a window manager gives it as it maps goes back to the main window.
void FullScreenFocus::built(NativeWindow& w) {
    if (replaced_under_.empty() || w.label != replaced_under_) return;
    replaced_under_.clear();
    w.stepped_back = true;
}

// The clock directly under the floating windows, sent after the request that lifted it or after the window
// manager raised it for the focus, which it has handled by then. Not under the main window: a clock that
// gave way to it stays under it.
void FullScreenFocus::keep_floating_over(NativeWindow& clock) {
    if (!is_covering(clock) || !clock.mapped || clock.stepped_back || !stacks_full_screen_over_floating())
        return;
    std::vector<GdkWindow*> floating;
    for (NativeWindow* w : windows_()) {
        if (is_floating_on_top(*w)) floating.push_back(gtk_widget_get_window(GTK_WIDGET(w->window)));
    }
    if (floating.empty()) return;
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(clock.window));
    // Raised first, the focused clock is at the front of fluxbox's own order of its layer, which the restack
    // leaves alone: fluxbox's later raise for the focus then changes nothing.
    if (xid_of(clock) == active_ && raises_as_the_focus_moves()) gdk_window_raise(native);
    for (GdkWindow* over : floating) restack_under(native, over);
}

// The window lifted over the clocks is closed: the clocks it lay over take the focus, as fluxbox gives it
// back to them. Other window managers give it to a window of their choosing, which may lie under a clock,
// and xfwm4 keeps a full-screen window over its panels only while it has the focus.
void FullScreenFocus::hidden(NativeWindow& w) {
    if (w.label != lifted_) return;
    for (NativeWindow* clock : windows_()) {
        if (is_covering(*clock) && clock->stepped_back && clock->mapped) focus_back_.push_back(clock->label);
    }
}

// Once the window manager has passed on the focus of the closed window: the X server drops a focus change
// timed before the last one, and xfwm4 under load passed it on after a request sent at the close.
void FullScreenFocus::give_focus_back(const std::vector<NativeWindow*>& windows, unsigned long active) {
    for (NativeWindow* w : windows) {
        const bool asked = std::find(focus_back_.begin(), focus_back_.end(), w->label) != focus_back_.end();
        if (asked && is_covering(*w) && w->mapped && xid_of(*w) != active)
            activate_for_user(gtk_widget_get_window(GTK_WIDGET(w->window)));
    }
    focus_back_.clear();
}

void FullScreenFocus::come_forward(NativeWindow& w) {
    if (!is_screen_saver(w)) {
        focus_back_.clear();
        give_way_to(&w);
    }
    activate_for_user(gtk_widget_get_window(GTK_WIDGET(w.window)));
}

// Other programs' windows leave the clocks over them: some window managers hand the focus to windows
// mapped without asking for it.
void FullScreenFocus::follow_active_window() {
    GdkDisplay* display = gdk_display_get_default();
    const Window active = read_active_window(gdk_x11_display_get_xdisplay(display));
    const std::vector<NativeWindow*> windows = windows_();
    // While the saver is shown the clocks lie under it. Every change counts, also one whose window was read
    // at the change before: the window manager restacks after it names the active window (fluxbox raises
    // the full-screen windows of the monitor the focus left, a clock over that monitor's saver).
    if (focus_before_saver_) {
        active_ = active;
        keep_savers_over_all(windows);
        // The window that had the focus before gets it back after: no clock lost it to another monitor.
        for (NativeWindow* w : windows) w->had_focus = false;
        return;
    }
    // The property is read only when the program gets to it (at a start, once the focus has gone through
    // one clock to the next), so the window named may be the one named before; a clock's own focus events
    // come one by one and tell that it had the focus meanwhile.
    const bool clock_left = std::any_of(windows.begin(), windows.end(), [active](const NativeWindow* w) {
        return w->had_focus && !w->stepped_back && xid_of(*w) != active;
    });
    if (active == active_ && !clock_left) return;
    active_ = active;
    // Window managers focus a window they map (fluxbox unless a full-screen window of its monitor has the
    // focus; openbox and icewm did too): a clock shown again under the main window took the focus from it,
    // and followed, came over it. The main window gets it back; only the change right after the map counts,
    // a later one is the user's.
    const bool focused_as_mapped =
        std::any_of(windows.begin(), windows.end(),
                    [active](const NativeWindow* w) { return w->mapped_under && xid_of(*w) == active; });
    for (NativeWindow* w : windows) w->mapped_under = false;
    NativeWindow* main_lifted = lifted_window(windows);
    if (focused_as_mapped && main_lifted)
        return activate_for_user(gtk_widget_get_window(GTK_WIDGET(main_lifted->window)));
    if (active != None && !focus_after_saver_.empty()) {
        activate_unless_active(windows, focus_after_saver_, active);
        focus_after_saver_.clear();
    }
    if (active != None && !focus_back_.empty()) give_focus_back(windows, active);
    const auto lifted = std::find_if(windows.begin(), windows.end(),
                                     [this](const NativeWindow* w) { return w->label == lifted_; });
    if (lifted != windows.end()) {
        // xfwm4 clears the active window before it names the next one: none while the window lifted over
        // the clocks is still shown is the focus on its way to it, not the window gone.
        if (active == None && (*lifted)->mapped) return;
        // Its workspace left, it and the clocks under it stay as the user left them. Brought back over it
        // meanwhile, a clock showed over it on the return until it was focused again (icewm), and fluxbox,
        // asked to raise a clock of the workspace left while nothing had the focus, switched back to it.
        if (on_workspace_not_shown(**lifted)) return;
    }
    // No active window is no main window: a window never shown has no X window either. Nor is a clock that
    // has asked for full screen and is not yet mapped there: fluxbox focuses a new clock before the program
    // hears of its map, and the clock of a mirrored monitor gave way to it, no longer kept under the mini
    // clock.
    auto main = std::find_if(windows.begin(), windows.end(), [active](const NativeWindow* w) {
        return active != None && xid_of(*w) == active && !w->over_panels && !w->want_fullscreen &&
               !w->options.always_on_top;
    });
    give_way_to(main == windows.end() ? nullptr : *main);
    const std::optional<GdkPoint> active_centre = active ? centre_of(display, active) : std::nullopt;
    if (!active_centre) {
        keep_floating_on_top(windows);
        return float_in_the_highest_layer(windows, active);
    }
    for (NativeWindow* w : windows) {
        if (!is_covering(*w) || w->stepped_back || xid_of(*w) == active) continue;
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w->window));
        GdkRectangle area{};
        gdk_window_get_frame_extents(native, &area);
        if (contains(area, *active_centre)) {
            // fluxbox puts a full-screen window into the layer of the window focused on its monitor, under
            // it; only the main window may lie over a clock. No raise: xfwm4 passes the focus to it.
            keep_over_panels(*w);
        } else if (w->had_focus && drops_above_from_unfocused_full_screen() &&
                   !(gdk_window_get_state(native) & GDK_WINDOW_STATE_ABOVE)) {
            // xfwm4 lifts a full-screen window over its panels only while it has the focus, then puts it
            // back in its layer from before full screen, dropping "above"; full screen asked for anew lifts
            // it again. Only for the focus gone to another monitor: a workspace switch takes it to none.
            // Only on xfwm4: fluxbox puts a window without the focus that asks for full screen under the
            // window focused before.
            renew_full_screen(native);
        }
        w->had_focus = false;
    }
    for (NativeWindow* w : windows) keep_floating_over(*w);
    keep_floating_on_top(windows);
    float_in_the_highest_layer(windows, active);
}

// The clocks whose monitor holds the centre of `main` lie directly under it, over everything else: it
// joins their layer, over the panels, and they are restacked under it. The other clocks, and all of them
// without a main window, lie over all again.
void FullScreenFocus::give_way_to(NativeWindow* main) {
    const std::vector<NativeWindow*> windows = windows_();
    std::vector<NativeWindow*> giving_way;
    for (NativeWindow* w : windows) {
        if (!is_covering(*w)) continue;
        GdkRectangle area{};
        gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(w->window)), &area);
        const bool gives_way = main && contains(area, centre_of(*main));
        if (gives_way) giving_way.push_back(w);
        const bool comes_back = !gives_way && w->stepped_back;
        w->stepped_back = gives_way;
        if (comes_back) {
            lie_over_panels(*w);
            keep_floating_over(*w);
        }
    }
    for (NativeWindow* w : windows) {
        if (w->label == lifted_ && (giving_way.empty() || w != main)) own_layer(*w);
    }
    lifted_.clear();
    if (giving_way.empty()) return;
    keep_over_panels(*main);
    lifted_ = main->label;
    GdkWindow* over = gtk_widget_get_window(GTK_WIDGET(main->window));
    for (NativeWindow* w : giving_way) restack_under(gtk_widget_get_window(GTK_WIDGET(w->window)), over);
}

}  // namespace vt::platform::gtk
