// The window manager's name as GDK reads it from the root window's _NET_SUPPORTING_WM_CHECK.

#include <gdk/gdkx.h>

#include "platform/loop.h"
#include "platform/window_manager.h"

namespace vt::platform {

namespace {

class X11WindowManager final : public WindowManager {
public:
    std::string name() override {
        return call_main_for([]() -> std::string {
            GdkScreen* screen = gdk_screen_get_default();
            if (!screen || !GDK_IS_X11_SCREEN(screen)) return {};
            const char* name = gdk_x11_screen_get_window_manager_name(screen);
            return name ? name : "";
        });
    }
};

}  // namespace

std::unique_ptr<WindowManager> make_x11_window_manager() {
    return std::make_unique<X11WindowManager>();
}

}  // namespace vt::platform
