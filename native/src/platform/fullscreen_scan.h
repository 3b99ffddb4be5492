#pragma once
// The other programs' top-level windows, as the full-screen rule needs them.

#include <cstdint>
#include <memory>
#include <vector>

namespace vt::platform {

enum class ClientKind { Normal, Desktop, Dock };

struct Insets {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
};

struct ClientWindow {
    std::uint64_t id = 0;
    std::int64_t pid = 0;  // 0 when the window does not say
    ClientKind kind = ClientKind::Normal;
    bool hidden = false;      // minimised or otherwise not shown
    bool fullscreen = false;  // the window manager keeps it full screen
    std::int32_t x = 0;       // physical pixels of the virtual screen
    std::int32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    Insets frame;   // the window manager's decorations around it
    Insets shadow;  // see-through margins (shadows) the program draws inside it
};

class FullscreenScan {
public:
    virtual ~FullscreenScan() = default;
    // The managed windows in the window manager's list order, bottom to top on most but not all of them
    // (the full-screen rule needs no order); empty when they cannot be read. Any one thread.
    virtual std::vector<ClientWindow> client_windows() = 0;
};

// EWMH client windows (_NET_CLIENT_LIST_STACKING) on a display connection of its own; defined in
// platform/gtk.
std::unique_ptr<FullscreenScan> make_x11_fullscreen_scan();

}  // namespace vt::platform
