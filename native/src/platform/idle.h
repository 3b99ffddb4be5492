#pragma once
// How long the user has left the keyboard and mouse alone, and keeping the display awake.

#include <memory>
#include <string>

namespace vt::platform {

class Idle {
public:
    virtual ~Idle() = default;
    // Seconds since the last keyboard or mouse input; 0 when unknown. Any one thread.
    virtual double seconds() = 0;
};

// Holds the display awake (no screen blanking, no idle sleep) while held.
class KeepAwake {
public:
    virtual ~KeepAwake() = default;
    virtual void hold() = 0;
    virtual void release() = 0;
};

// The X screen-saver extension's idle reading, on a display connection of its own; defined in
// platform/gtk.
std::unique_ptr<Idle> make_x11_idle();

// The freedesktop ScreenSaver inhibit where a provider owns the name, else suspending the X screen
// saver; defined in platform/gtk.
std::unique_ptr<KeepAwake> make_keep_awake(const std::string& app_name);

}  // namespace vt::platform
