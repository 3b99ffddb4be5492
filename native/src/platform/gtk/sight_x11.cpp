// The desktop's sight for the faces: X events of the window manager's list and of each managed window
// on a display connection of its own, the DPMS power level, xscreensaver's state and the session lock.
//
// Only while a face window is shown: otherwise nothing is selected and the thread sleeps until told.
// Nothing polls the windows: a change of the stacking list (new or closed windows), a restack, move or
// mapping of a frame (a root child) or of a managed window wakes the thread, which reads the windows once
// the burst of events is over, and no sooner than a tick after its last read. Their order comes from the
// X server's stacking of the root's children: some window managers (fluxbox) keep the list in map order
// and may not even rewrite it on a raise. The X server's own blanking (the screen-saver extension) and
// xscreensaver's (a root property) have events too; only the DPMS power level has none in this X
// release, so it is read once a second (one round trip) where the server has DPMS.

#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/gtk/client_windows_x11.h"
#include "platform/gtk/session_lock.h"
#include "platform/gtk/stacked_windows_x11.h"
#include "platform/gtk/x_display.h"
#include "platform/gtk/xscreensaver_status.h"
#include "platform/sight.h"

namespace vt::platform {

namespace {

constexpr int kPowerCheckMs = 1000;
// Events of one user action (a maximise) come in bursts; the list is read once they settle.
constexpr std::chrono::milliseconds kSettle{30};
// A drag's events never settle: the windows are read no more often than the ticker, which follows
// the sight, looks (one tick).
constexpr std::chrono::milliseconds kReadEvery{250};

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

// Where the extension exists, its ScreenSaverNotify events tell when the server blanks the screen: the
// type of those events.
std::optional<int> watch_blanking(Display* display) {
    int event_base = 0;
    int error_base = 0;
    if (!XScreenSaverQueryExtension(display, &event_base, &error_base)) return std::nullopt;
    XScreenSaverSelectInput(display, DefaultRootWindow(display), ScreenSaverNotifyMask);
    return event_base + ScreenSaverNotify;
}

// Blanked, or handed to a screen-saver program: either way the desktop is out of sight.
bool screen_blanked(Display* display) {
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(display, DefaultRootWindow(display), &info)) return false;
    return info.state == ScreenSaverOn;
}

using Clock = std::chrono::steady_clock;

class X11SightWatch final : public SightWatch {
public:
    X11SightWatch()
        : display_(gtk::open_own_display()),
          reader_(display_.get()),
          windows_(display_.get(), reader_),
          xscreensaver_(display_.get()),
          wake_fd_(eventfd(0, EFD_CLOEXEC)) {}

    void start(std::function<void(const DesktopSight&)> changed) override {
        if (!display_ || wake_fd_ < 0) return;
        lock_.start([this] { wake(); });
        std::thread([this, changed = std::move(changed)] {
            pthread_setname_np(pthread_self(), "vt-sight");  // told apart by a profiler or the benchmark
            run(changed);
        }).detach();
    }

    void set_faces_shown(bool shown) override {
        if (faces_shown_.exchange(shown) != shown) wake();
    }

private:
    void wake() {
        const std::uint64_t one = 1;
        // A full counter already means a wake-up is pending.
        [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof one);
    }

    void run(const std::function<void(const DesktopSight&)>& changed) {
        const bool dpms = has_dpms(display_.get());
        for (;;) {
            if (!faces_shown_) {
                wait_for_wake(-1);
                continue;
            }
            start_watching();
            watch_while_faces_shown(changed, dpms);
            stop_watching();
        }
    }

    void watch_while_faces_shown(const std::function<void(const DesktopSight&)>& changed, bool dpms) {
        Display* d = display_.get();
        bool powered_down = dpms && display_powered_down(d);
        Clock::time_point read_at;
        for (bool dirty = true; faces_shown_;) {
            if (dirty) {
                read_at = Clock::now();
                changed(read_sight(powered_down));
            }
            dirty = wait_for_change(dpms ? kPowerCheckMs : -1);
            if (dpms) {
                const bool now = display_powered_down(d);
                dirty = dirty || now != powered_down;
                powered_down = now;
            }
            if (dirty) hold_until(std::max(Clock::now() + kSettle, read_at + kReadEvery));
        }
    }

    DesktopSight read_sight(bool powered_down) {
        std::vector<ClientWindow> windows = windows_.read();
        const bool off = powered_down || server_blanked_ || blanker_ == gtk::Blanker::Blanked;
        return DesktopSight{std::move(windows), off, lock_.locked() || blanker_ == gtk::Blanker::Locked};
    }

    // Both blankers are read once here, then followed by their events.
    void start_watching() {
        Display* d = display_.get();
        XSelectInput(d, DefaultRootWindow(d),
                     PropertyChangeMask | StructureNotifyMask | SubstructureNotifyMask);
        blanking_event_ = watch_blanking(d);
        server_blanked_ = blanking_event_ && screen_blanked(d);
        blanker_ = xscreensaver_.read();
    }

    // Every selection undone, so that nothing wakes the thread while no face is shown.
    void stop_watching() {
        Display* d = display_.get();
        XSelectInput(d, DefaultRootWindow(d), NoEventMask);
        if (blanking_event_) XScreenSaverSelectInput(d, DefaultRootWindow(d), 0);
        windows_.stop();
        XSync(d, False);
        drain_events();
    }

    // Waits up to `timeout_ms` (-1: for ever) for the wake-up alone; true when it came.
    bool wait_for_wake(int timeout_ms) {
        pollfd fd{wake_fd_, POLLIN, 0};
        if (poll(&fd, 1, timeout_ms) <= 0 || !(fd.revents & POLLIN)) return false;
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t got = read(wake_fd_, &count, sizeof count);
        return true;
    }

    // Events go on queueing until `until`: the windows are read once for all of them. Ends early
    // when the last face goes.
    void hold_until(Clock::time_point until) {
        for (auto now = Clock::now(); now < until && faces_shown_; now = Clock::now()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
            wait_for_wake(static_cast<int>(left.count()));
        }
        drain_events();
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

    // Marks what the event changed among the managed windows, and follows both blankers.
    bool can_change_sight(const XEvent& event) {
        Display* d = display_.get();
        if (blanking_event_ && event.type == *blanking_event_) {
            // On, or cycling (the server's own pattern moves on): blanked either way.
            server_blanked_ = reinterpret_cast<const XScreenSaverNotifyEvent&>(event).state != ScreenSaverOff;
            return true;
        }
        switch (event.type) {
            // Of the root's properties only the stacking list and xscreensaver's state matter; focus
            // and workspace names do not.
            case PropertyNotify:
                if (event.xproperty.window != DefaultRootWindow(d)) return windows_.note(event);
                if (event.xproperty.atom == xscreensaver_.property()) {
                    blanker_ = xscreensaver_.read();
                    return true;
                }
                return event.xproperty.atom == reader_.stacking_atom();
            // Menus, tooltips and popups are no managed windows and come and go often.
            case CreateNotify:
                return !event.xcreatewindow.override_redirect;
            case MapNotify:
                return !event.xmap.override_redirect && windows_.note(event);
            case ConfigureNotify:
                return !event.xconfigure.override_redirect && windows_.note(event);
            case ReparentNotify:
                return !event.xreparent.override_redirect && windows_.note(event);
            default:
                return windows_.note(event);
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
    gtk::StackedWindows windows_;
    gtk::XScreensaverStatus xscreensaver_;
    int wake_fd_;
    gtk::SessionLockWatch lock_;
    std::atomic<bool> faces_shown_ = false;
    std::optional<int> blanking_event_;  // the X server's blanking is watched: its event type
    bool server_blanked_ = false;
    gtk::Blanker blanker_ = gtk::Blanker::Off;  // xscreensaver's
};

}  // namespace

std::unique_ptr<SightWatch> make_x11_sight_watch() {
    return std::make_unique<X11SightWatch>();
}

}  // namespace vt::platform
