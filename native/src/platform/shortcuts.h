#pragma once
// System-wide keyboard shortcuts.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vt::platform {

enum Modifier : unsigned {
    kControl = 1u << 0,
    kAlt = 1u << 1,
    kShift = 1u << 2,
    kSuper = 1u << 3,
};

// One key combination: modifier bits and the key as an X keysym name ("c", "F5", "Prior").
struct Accelerator {
    unsigned modifiers = 0;
    std::string key;
    bool operator==(const Accelerator&) const = default;
};

enum class KeyState { pressed, released };

class Shortcuts {
public:
    using Id = std::uint32_t;
    using Handler = std::function<void(Id, KeyState)>;

    virtual ~Shortcuts() = default;
    // Receives every press and release of a registered shortcut, on the main thread.
    virtual void set_handler(Handler handler) = 0;
    virtual void unregister_all() = 0;
    // The id that presses of this combination report, or none when it cannot be had: the key
    // does not exist here, another program holds it, or it is registered already.
    virtual std::optional<Id> register_shortcut(const Accelerator& accelerator) = 0;
};

// Key grabs on the X11 root window; defined in platform/gtk. Main thread only.
std::unique_ptr<Shortcuts> make_x11_shortcuts();

}  // namespace vt::platform
