#pragma once
// The XEmbed status icon the tray falls back to while no StatusNotifierWatcher runs.

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gtk/tray_manager_watch.h"
#include "platform/tray.h"

typedef struct _GtkStatusIcon GtkStatusIcon;
typedef struct _GtkWidget GtkWidget;

namespace vt::platform {

class FallbackStatusIcon {
public:
    FallbackStatusIcon(GdkPixbuf* icon, std::function<void(const std::string& id)> on_choose,
                       std::function<void()> on_activate);
    ~FallbackStatusIcon();
    FallbackStatusIcon(const FallbackStatusIcon&) = delete;
    FallbackStatusIcon& operator=(const FallbackStatusIcon&) = delete;

    void set_visible(bool visible);
    void set_tooltip(const std::string& text);
    void set_menu(const std::vector<MenuEntry>& menu);

private:
    void refresh();
    void build_icon();
    void drop_icon();
    void popup();

    GdkPixbuf* pixbuf_ = nullptr;
    GtkStatusIcon* icon_ = nullptr;  // only while shown
    GtkWidget* menu_widget_ = nullptr;
    std::string tooltip_;
    std::vector<MenuEntry> menu_;
    std::function<void(const std::string&)> on_choose_;
    std::function<void()> on_activate_;
    bool wanted_ = false;
    unsigned long tray_of_icon_ = 0;  // the tray manager the icon was built for
    TrayManagerWatch tray_;
};

}  // namespace vt::platform
