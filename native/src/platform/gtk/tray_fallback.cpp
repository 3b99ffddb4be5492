#include "platform/gtk/tray_fallback.h"

#include <gtk/gtk.h>

namespace vt::platform {

namespace {

// The check state is set before the handler is connected: setting it emits "activate", which
// must never run an action.
GtkWidget* build_menu(const std::vector<MenuEntry>& entries,
                      std::function<void(const std::string&)>* on_choose) {
    GtkWidget* menu = gtk_menu_new();
    for (const MenuEntry& entry : entries) {
        GtkWidget* item = nullptr;
        switch (entry.kind) {
            case MenuEntry::Kind::separator:
                item = gtk_separator_menu_item_new();
                break;
            case MenuEntry::Kind::check:
                item = gtk_check_menu_item_new_with_label(entry.text.c_str());
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked);
                break;
            case MenuEntry::Kind::submenu:
                item = gtk_menu_item_new_with_label(entry.text.c_str());
                gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_menu(entry.children, on_choose));
                break;
            case MenuEntry::Kind::item:
                item = gtk_menu_item_new_with_label(entry.text.c_str());
                break;
        }
        gtk_widget_set_sensitive(item, entry.enabled);
        if (entry.kind == MenuEntry::Kind::item || entry.kind == MenuEntry::Kind::check) {
            g_object_set_data_full(G_OBJECT(item), "vt-id", g_strdup(entry.id.c_str()), g_free);
            g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* chosen, gpointer data) {
                                 auto* id =
                                     static_cast<const char*>(g_object_get_data(G_OBJECT(chosen), "vt-id"));
                                 (*static_cast<std::function<void(const std::string&)>*>(data))(id);
                             }),
                             on_choose);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    return menu;
}

}  // namespace

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

FallbackStatusIcon::FallbackStatusIcon(GdkPixbuf* icon, std::function<void(const std::string&)> on_choose,
                                       std::function<void()> on_activate)
    : pixbuf_(GDK_PIXBUF(g_object_ref(icon))),
      on_choose_(std::move(on_choose)),
      on_activate_(std::move(on_activate)),
      tray_([this] { refresh(); }) {}

FallbackStatusIcon::~FallbackStatusIcon() {
    drop_icon();
    if (menu_widget_ != nullptr) gtk_widget_destroy(menu_widget_);
    g_object_unref(pixbuf_);
}

void FallbackStatusIcon::set_visible(bool visible) {
    wanted_ = visible;
    refresh();
}

// The icon exists only while it is shown and a tray runs, and is built anew for each tray. GTK re-creates
// an icon's window itself when it is hidden and shown again before its tray mapped it, when a tray with
// another visual comes, or when its tray goes; a size request still unanswered at that moment leaves GDK's
// update freeze unbalanced ("gdk_window_thaw_toplevel_updates" critical).
void FallbackStatusIcon::refresh() {
    unsigned long tray = tray_.owner();
    if (!wanted_ || (tray == 0 && tray_.follows_changes())) {
        drop_icon();
        return;
    }
    if (icon_ && tray == tray_of_icon_) return;
    drop_icon();
    build_icon();
    tray_of_icon_ = tray;
}

void FallbackStatusIcon::set_tooltip(const std::string& text) {
    tooltip_ = text;
    if (icon_) gtk_status_icon_set_tooltip_text(icon_, tooltip_.c_str());
}

void FallbackStatusIcon::build_icon() {
    icon_ = gtk_status_icon_new_from_pixbuf(pixbuf_);
    gtk_status_icon_set_title(icon_, "Vellumtide");
    gtk_status_icon_set_tooltip_text(icon_, tooltip_.c_str());
    g_signal_connect(icon_, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
                         static_cast<FallbackStatusIcon*>(data)->on_activate_();
                     }),
                     this);
    g_signal_connect(icon_, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
                         static_cast<FallbackStatusIcon*>(data)->popup();
                     }),
                     this);
}

void FallbackStatusIcon::drop_icon() {
    if (!icon_) return;
    g_object_unref(icon_);
    icon_ = nullptr;
}

G_GNUC_END_IGNORE_DEPRECATIONS

void FallbackStatusIcon::set_menu(const std::vector<MenuEntry>& menu) {
    menu_ = menu;
}

// The menu is built from the current entries each time it opens.
void FallbackStatusIcon::popup() {
    if (menu_widget_ != nullptr) gtk_widget_destroy(menu_widget_);
    menu_widget_ = build_menu(menu_, &on_choose_);
    gtk_menu_popup_at_pointer(GTK_MENU(menu_widget_), nullptr);
}

}  // namespace vt::platform
