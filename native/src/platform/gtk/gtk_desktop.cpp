#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "display_lost.h"
#include "gtk_loop.h"
#include "gtk_windows.h"
#include "page_bridge.h"
#include "platform/desktop.h"
#include "platform/end_request.h"
#include "web_context.h"
#include "x_errors_x11.h"

namespace vt::platform {
namespace gtk {
namespace {

// Every window shows the program's mark; the window manager picks the size it needs.
void set_window_icons(const std::vector<std::string>& pngs) {
    GList* icons = nullptr;
    for (const std::string& png : pngs) {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        const bool written =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
        const bool loaded = gdk_pixbuf_loader_close(loader, nullptr) && written;
        if (GdkPixbuf* image = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
            icons = g_list_append(icons, g_object_ref(image));
        }
        g_object_unref(loader);
    }
    if (icons) gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
}

class GioLauncher final : public Launcher {
public:
    bool open_url(const std::string& url) override {
        if (!is_openable_url(url)) return false;
        // The desktop's handler for the scheme opens it; no shell is involved.
        GError* error = nullptr;
        bool opened = false;
        with_end_requests_let_through(
            [&] { opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error); });
        g_clear_error(&error);
        return opened;
    }
};

class GtkDesktop final : public Desktop {
public:
    explicit GtkDesktop(const DesktopOptions& options)
        : bridge_(launcher_,
                  [this](const std::string& label, const std::string& op) {
                      return windows_->run_page_operation(label, op);
                  }),
          context_(options, [this] { return windows_->create_automation_window(); }) {
        ViewSettings settings;
        settings.context = &context_;
        settings.bridge = &bridge_;
        settings.hardware_acceleration = options.hardware_acceleration;
        settings.console_to_stdout = options.automation;
        // Tests that read the face pages ask for it: a driven view's crash also ends the driver's session.
        settings.automation = options.automation && std::getenv("VT_DRIVE_EVERY_VIEW") != nullptr;
        windows_ = std::make_unique<GtkWindows>(settings);
        set_window_icons(options.window_icons);
        set_current_loop(&loop_);
    }

    ~GtkDesktop() override {
        windows_.reset();
        set_current_loop(nullptr);
    }

    Loop& loop() override { return loop_; }
    Windows& windows() override { return *windows_; }
    Bridge& bridge() override { return bridge_; }
    Launcher& launcher() override { return launcher_; }

private:
    GtkLoop loop_;
    GioLauncher launcher_;
    PageBridge bridge_;
    WebContext context_;
    std::unique_ptr<GtkWindows> windows_;
};

}  // namespace
}  // namespace gtk

std::unique_ptr<Desktop> start_gtk_desktop(const DesktopOptions& options) {
    // X11 only: the window placement, desktop type and input shapes below are X11 behaviour.
    gdk_set_allowed_backends("x11");
    // GDK installs its handler for a broken display connection, which ends the process with status 1,
    // as it makes its display manager and its first X display: both made ready here, the program's
    // handler takes over before the display opens.
    gdk_display_manager_get();
    g_type_class_unref(g_type_class_ref(GDK_TYPE_X11_DISPLAY));
    gtk::take_over_display_loss();
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    gtk::keep_x_errors_from_ending(gdk_display_get_default());
    return std::make_unique<gtk::GtkDesktop>(options);
}

}  // namespace vt::platform
