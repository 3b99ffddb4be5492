// Idle time from the X screen-saver extension: the source on X11. Xwayland has no such extension.

#include <X11/extensions/scrnsaver.h>

#include <optional>
#include <utility>

#include "platform/gtk/x_display.h"
#include "platform/gtk/x_screen_saver.h"
#include "platform/idle.h"

namespace vt::platform {

namespace {

class X11IdleSource final : public IdleSource {
public:
    explicit X11IdleSource(gtk::DisplayPtr display) : display_(std::move(display)) {}

    std::optional<double> seconds() override {
        XScreenSaverInfo info{};
        if (!XScreenSaverQueryInfo(display_.get(), DefaultRootWindow(display_.get()), &info))
            return std::nullopt;
        return static_cast<double>(info.idle) / 1000.0;
    }

private:
    gtk::DisplayPtr display_;
};

}  // namespace

std::unique_ptr<IdleSource> make_x11_idle_source() {
    gtk::DisplayPtr display = gtk::open_own_display();
    if (!gtk::has_screen_saver_extension(display.get())) return nullptr;
    return std::make_unique<X11IdleSource>(std::move(display));
}

}  // namespace vt::platform
