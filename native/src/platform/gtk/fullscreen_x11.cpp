// The managed top-level windows from the window manager's EWMH list, for the full-screen rule.

#include "platform/fullscreen_scan.h"
#include "platform/gtk/client_windows_x11.h"
#include "platform/gtk/x_display.h"

namespace vt::platform {

namespace {

class X11FullscreenScan final : public FullscreenScan {
public:
    X11FullscreenScan() : display_(gtk::open_own_display()), reader_(display_.get()) {}

    std::vector<ClientWindow> client_windows() override { return reader_.read(); }

private:
    gtk::DisplayPtr display_;
    gtk::ClientWindowReader reader_;
};

}  // namespace

std::unique_ptr<FullscreenScan> make_x11_fullscreen_scan() {
    return std::make_unique<X11FullscreenScan>();
}

}  // namespace vt::platform
