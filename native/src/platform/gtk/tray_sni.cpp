// The tray icon: a StatusNotifierItem on the session bus with its menu exported through dbusmenu,
// and an XEmbed status icon while no StatusNotifierWatcher runs.

#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libdbusmenu-glib/dbusmenu-glib.h>
#include <unistd.h>

#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/tray_fallback.h"
#include "platform/loop.h"
#include "platform/tray.h"

namespace vt::platform {

namespace {

using gtk::GObjectPtr;
using MenuItemPtr = GObjectPtr<DbusmenuMenuitem>;

// Object path of the item interface; set_tooltip emits NewToolTip from it and the destructor
// unregisters it.
constexpr const char* kItemPath = "/StatusNotifierItem";
// Path the dbusmenu server exports the menu under, and the path the Menu property hands to hosts.
constexpr const char* kMenuPath = "/MenuBar";
// Bus name watched in export_item: its arrival registers the item and hides the XEmbed icon, its
// loss shows the icon again.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Parsed in export_item, where interfaces[0] is this single interface; on_property answers the
// properties and on_method the methods.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Icon pictures travel as ARGB32 in network byte order.
GVariant* icon_pixmaps(GdkPixbuf* pixbuf) {
    // A null pixbuf gives an empty array, which the overlay, attention and tooltip pixmaps use.
    GVariantBuilder pixmaps;
    g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
    if (pixbuf != nullptr) {
        // Adding alpha guarantees four bytes per pixel, so the x * 4 step below holds for an RGB
        // PNG too; FALSE makes no colour transparent.
        g_autoptr(GdkPixbuf) rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
        int w = gdk_pixbuf_get_width(rgba), h = gdk_pixbuf_get_height(rgba);
        // Rows may carry padding past w * 4 bytes, so each row starts at y * stride, not y * w *
        // 4.
        int stride = gdk_pixbuf_get_rowstride(rgba);
        const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
        std::string argb;
        argb.reserve(static_cast<std::size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // GdkPixbuf stores R, G, B, A; the bytes go out as A, R, G, B. An opaque red pixel
                // FF 00 00 FF becomes FF FF 00 00.
                const guchar* p = pixels + y * stride + x * 4;
                argb += static_cast<char>(p[3]);
                argb += static_cast<char>(p[0]);
                argb += static_cast<char>(p[1]);
                argb += static_cast<char>(p[2]);
            }
        }
        // The floating byte array is taken by the builder through the @ay format.
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
        g_variant_builder_add(&pixmaps, "(ii@ay)", w, h, bytes);
    }
    return g_variant_builder_end(&pixmaps);
}

// Waits, at most `limit_ms`, until GDBus's writer thread has sent what is queued on the connection. Only
// the wait's own context turns meanwhile; a flush that finishes after the wait gave up frees the record.
void send_queued_messages(GDBusConnection* connection, guint limit_ms) {
    // Shared by the caller and the flush callback; whichever side is left last deletes it.
    struct Wait {
        bool flushed = false;
        bool gave_up = false;
    };
    // On the heap because the flush callback can run after this function has returned.
    auto* wait = new Wait;
    GMainContext* context = g_main_context_new();
    // Pushed as thread default before the flush starts, so the flush's callback is dispatched to
    // this private context and the loop below runs none of the program's other sources.
    g_main_context_push_thread_default(context);
    g_dbus_connection_flush(
        connection, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // The error is dropped, so a failed flush ends the wait the same way a finished one
            // does.
            g_dbus_connection_flush_finish(G_DBUS_CONNECTION(source), result, nullptr);
            auto* wait = static_cast<Wait*>(data);
            wait->flushed = true;
            // The caller has already returned once gave_up is set, so this callback is the
            // record's last user.
            if (wait->gave_up) delete wait;
        },
        wait);
    GSource* limit = g_timeout_source_new(limit_ms);
    g_source_set_callback(
        limit,
        [](gpointer data) -> gboolean {
            static_cast<Wait*>(data)->gave_up = true;
            return G_SOURCE_REMOVE;
        },
        wait, nullptr);
    g_source_attach(limit, context);
    while (!wait->flushed && !wait->gave_up) g_main_context_iteration(context, TRUE);
    // When the wait gave up, the record stays alive for the flush callback to free.
    if (wait->flushed) delete wait;
    // Destroying the timeout keeps it from firing later and writing to a record already freed.
    g_source_destroy(limit);
    g_source_unref(limit);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

// Exports the item on the session bus and keeps an XEmbed icon beside it, shown exactly while no
// watcher owns kWatcherName.
class StatusNotifierTray final : public Tray {
public:
    // Watching stops first, so no watcher callback can reach fallback_ while the object is being
    // torn down.
    ~StatusNotifierTray() override {
        if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
        if (owner_id_ != 0) g_bus_unown_name(owner_id_);
        if (connection_ && object_id_ != 0)
            g_dbus_connection_unregister_object(connection_.get(), object_id_);
    }

    // Fails only on an undecodable PNG; a missing session bus still succeeds, with the XEmbed icon
    // alone.
    bool create(const std::string& png, const std::string& tooltip, const std::vector<MenuEntry>& menu,
                std::function<void(const std::string&)> on_choose,
                std::function<void()> on_activate) override {
        pixbuf_ = decode_png(png);
        if (!pixbuf_) return false;
        on_choose_ = std::move(on_choose);
        on_activate_ = std::move(on_activate);
        tooltip_ = tooltip;
        menu_ = menu;
        // Built before export_item, whose watcher callbacks dereference fallback_.
        fallback_ = std::make_unique<FallbackStatusIcon>(
            pixbuf_.get(), [this](const std::string& id) { choose(id); }, [this] { activate(); });
        fallback_->set_tooltip(tooltip_);
        fallback_->set_menu(menu_);
        if (!export_item()) fallback_->set_visible(true);  // no session bus: the XEmbed icon alone
        return true;
    }

    // server_ is null without a session bus, and then only the XEmbed icon's menu changes.
    void set_menu(const std::vector<MenuEntry>& menu) override {
        menu_ = menu;
        if (server_) publish_menu();
        if (fallback_) fallback_->set_menu(menu_);
    }

    void set_tooltip(const std::string& text) override {
        // An unchanged text returns early and sends no NewToolTip.
        if (text == tooltip_) return;
        tooltip_ = text;
        if (fallback_) fallback_->set_tooltip(tooltip_);
        if (connection_) {
            // The signal carries no data and goes to no single destination; hosts re-read the
            // ToolTip property through on_property.
            g_dbus_connection_emit_signal(connection_.get(), nullptr, kItemPath, "org.kde.StatusNotifierItem",
                                          "NewToolTip", nullptr, nullptr);
        }
    }

private:
    // Returns null on a bad PNG.
    static GObjectPtr<GdkPixbuf> decode_png(const std::string& png) {
        g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) return nullptr;
        bool ok =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr);
        // close runs even after a failed write, so the loader is always closed; both results must
        // succeed.
        ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
        GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
        // The loader owns its pixbuf and is freed on return, so a reference is taken first.
        return GObjectPtr<GdkPixbuf>(pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
    }

    // Work that may rebuild the menu runs after the menu's own signal handler has returned.
    void choose(const std::string& id) {
        // The id is copied because the item holding the original can be freed when a callback
        // rebuilds the menu; the destroy notify below frees the copy.
        auto* copy = new std::pair<StatusNotifierTray*, std::string>(this, id);
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                auto* pending = static_cast<std::pair<StatusNotifierTray*, std::string>*>(data);
                auto& [self, id] = *pending;
                if (self->on_choose_) run_guarded("the tray menu item " + id, [&] { self->on_choose_(id); });
                return G_SOURCE_REMOVE;
            },
            copy,
            [](gpointer data) { delete static_cast<std::pair<StatusNotifierTray*, std::string>*>(data); });
    }

    // Deferred to idle like choose, so the callback runs outside the D-Bus or GTK handler that
    // asked for it.
    void activate() {
        g_idle_add(
            [](gpointer data) -> gboolean {
                auto* self = static_cast<StatusNotifierTray*>(data);
                if (self->on_activate_) run_guarded("a click on the tray icon", self->on_activate_);
                return G_SOURCE_REMOVE;
            },
            this);
    }

    // Returns false when no session bus is reached or the object cannot be registered.
    bool export_item() {
        connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (!connection_) return false;
        g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
        // Static because GDBus keeps the pointer for the registration's lifetime; no set_property
        // handler leaves every property read-only.
        static const GDBusInterfaceVTable vtable = {
            &StatusNotifierTray::on_method, &StatusNotifierTray::on_property, nullptr, {}};
        object_id_ = g_dbus_connection_register_object(connection_.get(), kItemPath, node->interfaces[0],
                                                       &vtable, this, nullptr, nullptr);
        if (object_id_ == 0) return false;
        // The server must exist before publish_menu, which sets its root.
        server_.reset(dbusmenu_server_new(kMenuPath));
        publish_menu();
        // For example, process 4242 gets "org.kde.StatusNotifierItem-4242-1"; on_watcher_up sends
        // this name to the watcher.
        bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
        owner_id_ =
            g_bus_own_name_on_connection(connection_.get(), bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                         nullptr, nullptr, nullptr, nullptr);
        // GIO reports the watcher's presence or absence once at the start, so the XEmbed icon
        // shows at once when no watcher runs.
        watch_id_ = g_bus_watch_name_on_connection(
            connection_.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
            &StatusNotifierTray::on_watcher_up, &StatusNotifierTray::on_watcher_gone, this, nullptr);
        // The answer to a menu click that ends the program (Quit) is still queued then; the program's
        // _exit would cut it off and leave the host with an error.
        current_loop().on_exit([this](int) { send_queued_messages(connection_.get(), 1000); });
        return true;
    }

    // Runs each time a watcher appears, for instance after a panel restart, so the item registers
    // again with the new owner; the reply is ignored.
    static void on_watcher_up(GDBusConnection* connection, const char*, const char* owner, gpointer data) {
        auto* self = static_cast<StatusNotifierTray*>(data);
        g_dbus_connection_call(connection, owner, "/StatusNotifierWatcher", kWatcherName,
                               "RegisterStatusNotifierItem", g_variant_new("(s)", self->bus_name_.c_str()),
                               nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        self->fallback_->set_visible(false);
    }

    static void on_watcher_gone(GDBusConnection*, const char*, gpointer data) {
        static_cast<StatusNotifierTray*>(data)->fallback_->set_visible(true);
    }

    // Every method gets an empty reply so hosts see no error; only Activate does anything.
    static void on_method(GDBusConnection*, const char*, const char*, const char*, const char* method,
                          GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        auto* self = static_cast<StatusNotifierTray*>(data);
        if (g_strcmp0(method, "Activate") == 0) self->activate();
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    // Returns a floating variant for GDBus to consume; an unknown property name returns nullptr.
    static GVariant* on_property(GDBusConnection*, const char*, const char*, const char*, const char* name,
                                 GError**, gpointer data) {
        auto* self = static_cast<StatusNotifierTray*>(data);
        std::string_view property = name;
        if (property == "Category") return g_variant_new_string("ApplicationStatus");
        if (property == "Id") return g_variant_new_string("vellumtide");
        if (property == "Title") return g_variant_new_string("Vellumtide");
        if (property == "Status") return g_variant_new_string("Active");
        if (property == "WindowId") return g_variant_new_int32(0);
        if (property == "IconPixmap") return icon_pixmaps(self->pixbuf_.get());
        // The icon travels as pixels only; hosts that ask for the others get them empty, not an error.
        if (property == "IconName" || property == "IconThemePath" || property == "OverlayIconName" ||
            property == "AttentionIconName")
            return g_variant_new_string("");
        if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
            return icon_pixmaps(nullptr);
        if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
        if (property == "Menu") return g_variant_new_object_path(kMenuPath);
        if (property == "ToolTip") {
            // The ToolTip fields are icon name, pixmaps, title and text: only the title is filled,
            // with tooltip_.
            return g_variant_new("(s@a(iiay)ss)", "", icon_pixmaps(nullptr), self->tooltip_.c_str(), "");
        }
        return nullptr;
    }

    // Returns the caller's reference; each parent's append takes its own, so the temporary's
    // reference drops after the append.
    MenuItemPtr build_item(const MenuEntry& entry) {
        MenuItemPtr owned(dbusmenu_menuitem_new());
        DbusmenuMenuitem* item = owned.get();
        if (entry.kind == MenuEntry::Kind::separator) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                           DBUSMENU_CLIENT_TYPES_SEPARATOR);
            // A separator gets no label, enabled flag or activation handler.
            return owned;
        }
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.text.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED, entry.enabled);
        if (entry.kind == MenuEntry::Kind::check) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                           DBUSMENU_MENUITEM_TOGGLE_CHECK);
            dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                               entry.checked ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                                             : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED);
        }
        if (entry.kind == MenuEntry::Kind::submenu) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_CHILD_DISPLAY,
                                           DBUSMENU_MENUITEM_CHILD_DISPLAY_SUBMENU);
            for (const MenuEntry& child : entry.children)
                dbusmenu_menuitem_child_append(item, build_item(child).get());
            // A submenu returns before an id or handler is attached, so choosing it calls nothing.
            return owned;
        }
        // The id lives exactly as long as the item and is freed with g_free; the handler below
        // reads it back.
        g_object_set_data_full(G_OBJECT(item), "vt-id", g_strdup(entry.id.c_str()), g_free);
        g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                         G_CALLBACK(+[](DbusmenuMenuitem* chosen, guint, gpointer data) {
                             auto* id =
                                 static_cast<const char*>(g_object_get_data(G_OBJECT(chosen), "vt-id"));
                             static_cast<StatusNotifierTray*>(data)->choose(id);
                         }),
                         this);
        return owned;
    }

    // A new root each time: the menu is replaced whole, never patched.
    MenuItemPtr build_root() {
        MenuItemPtr root(dbusmenu_menuitem_new());
        for (const MenuEntry& entry : menu_)
            dbusmenu_menuitem_child_append(root.get(), build_item(entry).get());
        return root;
    }

    void publish_menu() {
        dbusmenu_server_set_root(server_.get(), build_root().get());  // the server keeps its own reference
    }

    // Decoded once in create and converted on every IconPixmap request.
    GObjectPtr<GdkPixbuf> pixbuf_;
    std::string tooltip_;
    std::vector<MenuEntry> menu_;
    std::function<void(const std::string&)> on_choose_;
    std::function<void()> on_activate_;
    // Made in create before any bus callback can arrive; the watcher callbacks show and hide it.
    std::unique_ptr<FallbackStatusIcon> fallback_;
    // Set only when the session bus was reached; set_tooltip and the destructor test it.
    GObjectPtr<GDBusConnection> connection_;
    // The three ids stay 0 until made, and the destructor releases only the nonzero ones.
    guint object_id_ = 0;
    guint owner_id_ = 0;
    guint watch_id_ = 0;
    std::string bus_name_;
    // Null without a session bus, which set_menu checks.
    GObjectPtr<DbusmenuServer> server_;
};

}  // namespace

// The tray does nothing until create succeeds.
std::unique_ptr<Tray> make_status_notifier_tray() {
    return std::make_unique<StatusNotifierTray>();
}

}  // namespace vt::platform
