// The desktop's sight for the faces: X events of the window manager's list and of each managed window
// on a display connection of its own, the DPMS power level, and the session lock.
//
// Nothing polls the windows: a change of the stacking list (new or closed windows), a restack, move or
// mapping of a frame (a root child) or of a managed window wakes the thread, which reads the windows once
// the burst of events is over. Their order comes from the X server's stacking of the root's children:
// some window managers (fluxbox) keep the list in map order and may not even rewrite it on a raise.
// The X server's own blanking (the screen-saver extension) has events too; only the DPMS power level has
// none in this X release, so it is read once a second (one round trip) where the server has DPMS.

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "platform/gtk/client_windows_x11.h"
#include "platform/gtk/session_lock.h"
#include "platform/gtk/x_display.h"
#include "platform/sight.h"

namespace vt::platform {

namespace {

constexpr int kPowerCheckMs = 1000;
// Events of one user action (a drag, a maximise) come in bursts; the list is read once they settle.
constexpr int kSettleMs = 30;

bool has_dpms(Display* display) {
    int event_base = 0;
    int error_base = 0;
    return DPMSQueryExtension(display, &event_base, &error_base) && DPMSCapable(display);
}

bool display_powered_down(Display* display) {
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    if (!DPMSInfo(display, &level, &enabled)) return false;
    return level != DPMSModeOn;
}

// Where the extension exists, its ScreenSaverNotify events tell when the server blanks the screen.
bool watch_blanking(Display* display) {
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return false;
    XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
    return true;
}

// Blanked, or handed to a screen-saver program: either way the desktop is out of sight.
bool screen_blanked(Display* display) {
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) return false;
    return info.state == ScreenSaverOn;
}

class X11SightWatch final : public SightWatch {
public:
    X11SightWatch()
        : display_(gtk::open_own_display()), reader_(display_.get()), wake_fd_(eventfd(0, EFD_CLOEXEC)) {}

    void start(std::function<void(const DesktopSight&)> changed) override {
        if (!display_ || wake_fd_ < 0) return;
        lock_.start([this] { wake(); });
        std::thread([this, changed = std::move(changed)] { run(changed); }).detach();
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        // A full counter already means a wake-up is pending.
        [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof one);
    }

    void run(const std::function<void(const DesktopSight&)>& changed) {
        Display* d = display_.get();
        XSelectInput(d, DefaultRootWindow(d),
                     PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask);
        const bool dpms = has_dpms(d);
        const bool blanking = watch_blanking(d);
        bool powered_down = dpms && display_powered_down(d);
        for (bool dirty = true;;) {
            if (dirty) {
                std::vector<ClientWindow> windows = reader_.read_stacked();
                watch_windows(windows);
                const bool off = powered_down || (blanking && screen_blanked(d));
                changed(DesktopSight{std::move(windows), off, lock_.locked()});
            }
            dirty = wait_for_change(dpms ? kPowerCheckMs : -1);
            if (dpms) {
                const bool now = display_powered_down(d);
                dirty = dirty || now != powered_down;
                powered_down = now;
            }
            if (dirty) {
                wait_for_change(kSettleMs);
                while (wait_for_change(0)) {
                }
            }
        }
    }

    // Structure events (moves, resizes, maps, unmaps) of every managed window, each selected once.
    void watch_windows(const std::vector<ClientWindow>& windows) {
        std::set<Window> now;
        for (const ClientWindow& window : windows) {
            const Window id = static_cast<Window>(window.id);
            now.insert(id);
            if (watched_.count(id) == 0) XSelectInput(display_.get(), id, StructureNotifyMask);
        }
        watched_ = std::move(now);
    }

    // Waits up to `timeout_ms` (-1: for ever) for events; true when one that can change the sight came.
    bool wait_for_change(int timeout_ms) {
        Display* d = display_.get();
        XFlush(d);
        if (XPending(d) == 0) {
            pollfd fds[] = {{ConnectionNumber(d), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            if (poll(fds, 2, timeout_ms) <= 0) return false;
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] ssize_t got = read(wake_fd_, &count, sizeof count);
                drain_events();
                return true;
            }
        }
        return drain_events();
    }

    bool can_change_sight(const XEvent& event) const {
        switch (event.type) {
            // Of the root's properties only the stacking list matters; focus and workspace names do not.
            case PropertyNotify:
                return event.xproperty.atom == reader_.stacking_atom();
            // Menus, tooltips and popups are no managed windows and come and go often.
            case CreateNotify:
                return !event.xcreatewindow.override_redirect;
            case MapNotify:
                return !event.xmap.override_redirect;
            case ConfigureNotify:
                return !event.xconfigure.override_redirect;
            case ReparentNotify:
                return !event.xreparent.override_redirect;
            default:
                return true;
        }
    }

    bool drain_events() {
        Display* d = display_.get();
        bool relevant = false;
        while (XPending(d) > 0) {
            XEvent event{};
            XNextEvent(d, &event);
            if (!can_change_sight(event)) continue;
            relevant = true;
        }
        return relevant;
    }

    gtk::DisplayPtr display_;
    gtk::ClientWindowReader reader_;
    int wake_fd_;
    gtk::SessionLockWatch lock_;
    std::set<Window> watched_;
};

}  // namespace

std::unique_ptr<SightWatch> make_x11_sight_watch() {
    return std::make_unique<X11SightWatch>();
}

}  // namespace vt::platform
