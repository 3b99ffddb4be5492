#pragma once
// Windows as GtkWindow + WebKitWebView pairs, kept by label. Every public operation runs on the main
// thread (call_main) so any thread may call it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "full_screen_focus.h"
#include "page_bridge.h"
#include "platform/user_drag.h"
#include "platform/window.h"

namespace vt::platform::gtk {

class WebContext;

// The last primary press in a view: a drag must start from the press that is still held.
struct PointerPress {
    guint button = 0;
    gint x_root = 0;
    gint y_root = 0;
    guint32 time = 0;
};

struct NativeWindow {
    std::string label;
    WindowOptions options;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    WindowEventHandler handler;
    bool mapped = false;
    bool want_fullscreen = false;
    bool over_panels = false;  // full screen and asked to lie over the panels
    // Full screen, under a window the user brought forward on its monitor; kept while the program takes the
    // window out of full screen and back (a put-back, a show again).
    bool stepped_back = false;
    bool mapped_under = false;    // mapped under that window, the focus not yet moved since
    bool forward_on_map = false;  // brought forward before it was mapped
    bool had_focus = false;       // full screen, focused since the focus was last followed away from it
    // A fixed-size window's size while it is full screen, given back when it leaves full screen.
    std::optional<LogicalSize> size_before_fullscreen;
    bool ignore_cursor_events = false;
    bool minimized = false;
    bool resize_cursor_shown = false;
    PhysicalPosition last_position;
    PhysicalSize last_size;
    guint settle_timer = 0;       // raises Settled once the moves and resizes stop
    gint64 fullscreen_asked = 0;  // when the window last asked for full screen (monotonic µs)
    PointerPress last_press;
    UserDrag drag;  // the user's move or resize, begun from their press
    gint64 crash_window_start = 0;
    int crash_reloads = 0;
    std::vector<std::pair<gpointer, gulong>> signal_handlers;  // (instance, id), disconnected on destroy
};

struct ViewSettings {
    WebContext* context = nullptr;
    PageBridge* bridge = nullptr;
    bool hardware_acceleration = false;
    bool console_to_stdout = false;
    // Under WebDriver with VT_DRIVE_EVERY_VIEW set, every view can be driven: tests reach each page.
    bool automation = false;
};

class GtkWindows final : public Windows {
public:
    explicit GtkWindows(ViewSettings settings);
    ~GtkWindows() override;

    bool create(const WindowOptions& options) override;
    bool exists(const std::string& label) override;
    std::vector<std::string> labels() override;
    void set_event_handler(const std::string& label, WindowEventHandler handler) override;
    std::optional<PhysicalPosition> position(const std::string& label) override;
    std::optional<PhysicalPosition> outer_position(const std::string& label) override;
    std::optional<PhysicalSize> size(const std::string& label) override;
    std::optional<double> scale_factor(const std::string& label) override;
    bool set_position(const std::string& label, PhysicalPosition position) override;
    bool set_size(const std::string& label, PhysicalSize size) override;
    bool show(const std::string& label) override;
    bool hide(const std::string& label) override;
    bool is_visible(const std::string& label) override;
    bool is_minimized(const std::string& label) override;
    bool minimize(const std::string& label) override;
    bool unminimize(const std::string& label) override;
    bool toggle_maximize(const std::string& label) override;
    bool set_fullscreen(const std::string& label, bool on) override;
    bool focus(const std::string& label) override;
    bool set_ignore_cursor_events(const std::string& label, bool ignore) override;
    bool set_page_visible(const std::string& label, bool visible) override;
    bool is_page_visible(const std::string& label) override;
    bool close(const std::string& label) override;
    bool destroy(const std::string& label) override;
    std::optional<std::string> url(const std::string& label) override;
    bool navigate(const std::string& label, const std::string& url) override;
    std::uint64_t native_id(const std::string& label) override;

    // Main thread: a window whose view WebDriver controls; returns that view.
    WebKitWebView* create_automation_window();
    // Main thread: VTN.win operations of a page.
    bool run_page_operation(const std::string& label, const std::string& op);
    // Main thread: called from the window's "destroy" signal.
    void forget(NativeWindow* window);
    // Main thread: called from the window's "map-event" signal.
    void mapped(NativeWindow& window);
    // Main thread: the full-screen window has been lifted over the panels again.
    void lifted(NativeWindow& window);

private:
    NativeWindow* find(const std::string& label);
    NativeWindow* build(const WindowOptions& options, bool automation);
    // Shows `w`; one that takes the focus comes forward for the user, over the clocks of its monitor.
    void show_window(NativeWindow& w);
    // A view of an open window of the group, whose web process a new view of the group joins.
    WebKitWebView* related_view(const std::string& group);
    template <class F>
    auto on_window(const std::string& label, F&& f);

    ViewSettings settings_;
    std::vector<std::unique_ptr<NativeWindow>> windows_;
    int automation_windows_ = 0;
    FullScreenFocus full_screen_focus_;
};

// window_build.cpp
GtkWindow* build_gtk_window(const WindowOptions& options);
// With `related` the view joins that view's web process; a `controlled` view can be driven by WebDriver.
WebKitWebView* build_web_view(const WindowOptions& options, const ViewSettings& settings, bool controlled,
                              WebKitWebView* related);
// Starts full screen on the monitor that holds the window (move first: openbox cannot be told the monitor).
void enter_fullscreen(NativeWindow& w);
void leave_fullscreen(NativeWindow& w);
// In the layer over the panels, where full-screen clocks lie.
void keep_over_panels(NativeWindow& w);
// Over every other window and the panels of its monitor; again once the window manager has made it full
// screen, which may restack it.
void lie_over_panels(NativeWindow& w);
// In the layer of a focused full-screen window, where icewm would keep it under the clocks.
void float_over_full_screen(NativeWindow& w);
// Back in the layer of the window's own options.
void own_layer(NativeWindow& w);
void apply_input_shape(NativeWindow& w);
int scale_of(const NativeWindow& w);
// The size hints the window manager sees: the minimum size of the options, and for a floating window
// before the user resizes it also its current size as the maximum.
void set_size_hints(NativeWindow& w, bool fixed);

// gtk_windows.cpp
// Both ask the X server, not the event queue: the release may not have been handled yet.
bool primary_button_held(const NativeWindow& w);
// The buttons a user holds, not the wheel's: window managers move with the primary, resize with another.
constexpr auto kHeldButtons = GdkModifierType(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
bool pointer_button_held(const NativeWindow& w);

}  // namespace vt::platform::gtk
