#pragma once
// Webview windows, addressed by label. Every operation may be called from any thread: it runs on the main
// thread and the caller waits. Operations on a label without a window do nothing and report false/empty.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vt::platform {

struct LogicalSize {
    double w = 0;
    double h = 0;
};
struct LogicalPosition {
    double x = 0;
    double y = 0;
};
struct PhysicalSize {
    std::uint32_t w = 0;
    std::uint32_t h = 0;
};
struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct WindowOptions {
    std::string label;
    std::string page = "/";  // path (with query) on the program's origin, such as "/face.html?role=clock"
    std::string title = "Vellumtide";
    std::optional<LogicalSize> inner_size;      // default 800 x 600
    std::optional<LogicalSize> min_inner_size;  // none
    std::optional<LogicalPosition> position;    // none: the window manager places it
    bool resizable = true;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;  // window and webview background
    // Drawn through the engine's compositing layers even when hardware acceleration is off. A transparent
    // page that repaints translucent pixels needs it: the plain draw blends each repaint over the pixels
    // of the last one, so they grow more opaque with every change. It costs CPU and delays the first
    // frame after the window is shown, so windows that draw once (identify overlays) go without.
    bool composited = false;
    bool always_on_top = false;
    // A small tool window that floats over the others, also where the window manager tiles windows: it
    // is a utility window, mapped with a fixed size (tiling managers float such windows).
    bool floating = false;
    bool all_workspaces = false;  // shown on every workspace, not only the one it was opened on
    bool skip_taskbar = false;
    bool shadow = true;
    bool focus = true;  // window and webview take the focus when shown
    // Off: never takes the keyboard focus, neither from the window manager nor from a click; clicks and
    // drags still reach the page.
    bool focusable = true;
    // Kept below all other windows and sized to its monitor: a clock behind the desktop icons.
    bool desktop = false;
    // Off (the default) keeps timers at full rate while the window is hidden and lets pages play sound
    // without a gesture; windows that need neither (identify overlays) turn it on.
    bool background_throttling = false;
    // Windows of one non-empty group share a web process: far less memory per window, but a crash of that
    // process reloads all of them. Empty: a process of the window's own.
    std::string web_process_group;
};

// Settled: the window is at rest: its moves and resizes have stopped for a moment since the last one (a
// window manager changes a window in bursts), and one that asked for full screen has given the window
// manager a few seconds to answer. Loaded: the page finished loading (again after every navigation or
// reload).
enum class WindowEventKind { Moved, Resized, Settled, CloseRequested, Destroyed, Loaded };

struct WindowEvent {
    WindowEventKind kind = WindowEventKind::Moved;
    PhysicalPosition position;  // Moved: the new outer position
    PhysicalSize size;          // Resized: the new inner size
    // Moved, Resized: the change belongs to a drag the user began in the window, not to the window
    // manager (which may fit the window to a tile) nor to the program.
    bool by_user = false;
    // CloseRequested: set to true to keep the window open (the handler then hides it, for example).
    bool prevent_close = false;
};

// Runs on the main thread.
using WindowEventHandler = std::function<void(WindowEvent& event)>;

class Windows {
public:
    virtual ~Windows() = default;

    // Builds a window; false when the label is taken or the build failed.
    virtual bool create(const WindowOptions& options) = 0;
    virtual bool exists(const std::string& label) = 0;
    // Labels of the open windows, in the order they were created.
    virtual std::vector<std::string> labels() = 0;
    virtual void set_event_handler(const std::string& label, WindowEventHandler handler) = 0;

    // Geometry in physical pixels: inner position and size, outer (frame) position.
    virtual std::optional<PhysicalPosition> position(const std::string& label) = 0;
    virtual std::optional<PhysicalPosition> outer_position(const std::string& label) = 0;
    virtual std::optional<PhysicalSize> size(const std::string& label) = 0;
    virtual std::optional<double> scale_factor(const std::string& label) = 0;
    virtual bool set_position(const std::string& label, PhysicalPosition position) = 0;
    virtual bool set_size(const std::string& label, PhysicalSize size) = 0;

    virtual bool show(const std::string& label) = 0;
    virtual bool hide(const std::string& label) = 0;
    virtual bool is_visible(const std::string& label) = 0;
    virtual bool is_minimized(const std::string& label) = 0;
    virtual bool minimize(const std::string& label) = 0;
    virtual bool unminimize(const std::string& label) = 0;
    virtual bool toggle_maximize(const std::string& label) = 0;
    // Borderless full screen on the monitor that holds the window.
    virtual bool set_fullscreen(const std::string& label, bool on) = 0;
    virtual bool focus(const std::string& label) = 0;
    // Lets mouse input pass through to the windows below.
    virtual bool set_ignore_cursor_events(const std::string& label, bool ignore) = 0;
    // Shows or hides the page inside its window, which stays where it is: a hidden page is "hidden" to
    // the engine (document.visibilityState), so it draws nothing until it is shown again.
    virtual bool set_page_visible(const std::string& label, bool visible) = 0;
    virtual bool is_page_visible(const std::string& label) = 0;
    // Raises CloseRequested; the window is destroyed unless a handler prevents it.
    virtual bool close(const std::string& label) = 0;
    // Destroys at once, without a close request.
    virtual bool destroy(const std::string& label) = 0;

    // The webview's current address, and navigation to an absolute address.
    virtual std::optional<std::string> url(const std::string& label) = 0;
    virtual bool navigate(const std::string& label, const std::string& url) = 0;

    // The X11 window id (0 when unknown), for code that matches our windows among the desktop's.
    virtual std::uint64_t native_id(const std::string& label) = 0;
};

}  // namespace vt::platform
