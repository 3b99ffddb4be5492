#pragma once
// How long the user has left the keyboard and mouse alone, and keeping the display awake.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vt::platform {

class Idle {
public:
    virtual ~Idle() = default;
    // Seconds since the last keyboard or mouse input; nullopt when unknown (no source answered, or
    // none in time). Any one thread.
    virtual std::optional<double> seconds() = 0;
};

// One of the places a session keeps its idle time.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    // Seconds since the last input; nullopt while this source gives no reading (the service is not
    // there, or its connection is gone).
    virtual std::optional<double> seconds() = 0;
};

// Whether another program asks the session not to go idle (a video playing). The program's own
// keep-awake is not another's.
class IdleInhibits {
public:
    virtual ~IdleInhibits() = default;
    // False where the session does not tell. On the reader's thread (the ticker's).
    virtual bool held_by_others() = 0;
};

// Makes a source, or nullptr where this session cannot have it at all.
using IdleSourceMaker = std::function<std::unique_ptr<IdleSource>()>;

// Holds the display awake (no screen blanking, no idle sleep) while held.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    virtual void hold() = 0;
    virtual void release() = 0;
};

// The idle time from the first of the session's sources that answers, in order of preference; defined
// in platform/gtk.
std::unique_ptr<Idle> make_session_idle();

// The sources, each from platform/gtk: the X screen-saver extension, on a display connection of its
// own; ext-idle-notify-v1 on a Wayland connection of its own; GNOME's idle monitor and the freedesktop
// screen saver's session idle time on the session bus.
std::unique_ptr<IdleSource> make_x11_idle_source();
std::unique_ptr<IdleSource> make_wayland_idle_source();
std::unique_ptr<IdleSource> make_mutter_idle_source();
std::unique_ptr<IdleSource> make_screen_saver_idle_source();

// GNOME's session manager's idle inhibitors, less those of the program's own keep-awake (made with
// `app_name`); made on the main thread, which follows their changes. Defined in platform/gtk.
std::unique_ptr<IdleInhibits> make_session_idle_inhibits(const std::string& app_name);

// The session's inhibits where a provider owns the name (the freedesktop screen saver, GNOME's session
// manager), else suspending the X screen saver; defined in platform/gtk.
std::unique_ptr<KeepAwake> make_keep_awake(const std::string& app_name);

}  // namespace vt::platform
