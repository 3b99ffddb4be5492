#include <X11/Xatom.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <string_view>

#include "gtk_windows.h"
#include "platform/saturate.h"
#include "web_context.h"
#include "wm_request.h"

namespace vt::platform::gtk {
namespace {

constexpr std::string_view kHiddenTimerThrottling = "HiddenPageDOMTimerThrottling";

GdkMonitor* monitor_at_logical_point(double x, double y) {
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, saturate<int>(x), saturate<int>(y));
    return monitor ? monitor : gdk_display_get_primary_monitor(display);
}

void make_transparent(GtkWindow* window) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
}

void set_inner_size(GtkWindow* window, const WindowOptions& options) {
    const LogicalSize size = options.inner_size.value_or(LogicalSize{800, 600});
    const int w = saturate<int>(size.w), h = saturate<int>(size.h);
    // A fixed-size window takes its size from the request; a resizable one from the default size.
    if (options.resizable) {
        gtk_window_set_default_size(window, w, h);
    } else {
        gtk_widget_set_size_request(GTK_WIDGET(window), w, h);
    }
}

// Kept below every other window and covering its monitor: a clock in place of the wallpaper.
void make_desktop_window(GtkWindow* window, const WindowOptions& options) {
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DESKTOP);
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_keep_below(window, TRUE);
    gtk_window_stick(window);  // on every workspace, as a wallpaper is
    const LogicalPosition at = options.position.value_or(LogicalPosition{});
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor_at_logical_point(at.x, at.y), &area);
    gtk_window_move(window, area.x, area.y);
    gtk_window_set_default_size(window, area.width, area.height);
    gtk_widget_set_size_request(GTK_WIDGET(window), area.width, area.height);
}

// The older GNOME window-manager hint's layers, which icewm heeds where _NET_WM_STATE has no word for
// "over the panels": without it icewm keeps only the focused full-screen window over its taskbar.
constexpr long kLayerNormal = 4;
constexpr long kLayerAboveDocks = 10;
constexpr long kLayerFullScreen = 14;  // icewm's own, of the focused full-screen window

void set_layer(GdkWindow* native, long layer) {
    if (!native || !GDK_IS_X11_WINDOW(native)) return;
    GdkDisplay* display = gdk_window_get_display(native);
    const Atom hint = gdk_x11_get_xatom_by_name_for_display(display, "_WIN_LAYER");
    // The property for a window manager that reads it at map, the message for one that manages it already.
    XChangeProperty(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(native), hint, XA_CARDINAL,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&layer), 1);
    send_wm_request(native, "_WIN_LAYER", {layer, CurrentTime, 0, 0, 0});
}

// A window that takes no focus offers no WM_TAKE_FOCUS either (ICCCM's "no input" model, where GDK
// offers it to every window and ignores it on one that takes no focus). fluxbox took the offer for a
// window that takes the focus: back on a workspace it sent the mini clock, on every workspace and newer
// than the window the user had focused, the focus and focused nothing, so the keys went to the window
// under the pointer. Run once GDK has written the window's protocols, before it is first mapped.
void offer_no_focus(GtkWidget* widget, gpointer) {
    GdkWindow* native = gtk_widget_get_window(widget);
    if (!native || !GDK_IS_X11_WINDOW(native)) return;
    Display* x = GDK_WINDOW_XDISPLAY(native);
    const Window xid = gdk_x11_window_get_xid(native);
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(x, xid, &protocols, &count)) return;
    const Atom take_focus =
        gdk_x11_get_xatom_by_name_for_display(gdk_window_get_display(native), "WM_TAKE_FOCUS");
    Atom* kept = std::remove(protocols, protocols + count, take_focus);
    XSetWMProtocols(x, xid, protocols, static_cast<int>(kept - protocols));
    XFree(protocols);
}

void disable_hidden_timer_throttling(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (kHiddenTimerThrottling == webkit_feature_get_identifier(feature)) {
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace

GtkWindow* build_gtk_window(const WindowOptions& options) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window, options.title.c_str());
    gtk_window_set_resizable(window, options.resizable);
    gtk_window_set_decorated(window, options.decorations);
    gtk_window_set_keep_above(window, options.always_on_top);
    if (options.floating) gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
    if (options.all_workspaces) {
        gtk_window_stick(window);
        // Its workspace is watched, to ask for every one again (window_signals.cpp).
        gtk_widget_add_events(GTK_WIDGET(window), GDK_PROPERTY_CHANGE_MASK);
    }
    gtk_window_set_skip_taskbar_hint(window, options.skip_taskbar);
    gtk_window_set_skip_pager_hint(window, options.skip_taskbar);
    gtk_window_set_focus_on_map(window, options.focus);
    gtk_window_set_accept_focus(window, options.focusable);
    if (!options.focusable) g_signal_connect_after(window, "realize", G_CALLBACK(offer_no_focus), nullptr);
    if (options.transparent) make_transparent(window);
    set_inner_size(window, options);
    if (options.position) {
        gtk_window_move(window, saturate<int>(options.position->x), saturate<int>(options.position->y));
    }
    if (options.desktop) make_desktop_window(window, options);
    return window;
}

WebKitWebView* build_web_view(const WindowOptions& options, const ViewSettings& settings, bool controlled,
                              WebKitWebView* related) {
    GObjectPtr<WebKitSettings> web_settings(webkit_settings_new());
    // Without a GPU, GL compositing on the software rasteriser costs several times the CPU of a plain draw.
    const bool composited = settings.hardware_acceleration || options.composited;
    webkit_settings_set_hardware_acceleration_policy(
        web_settings.get(),
        composited ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout(web_settings.get(),
                                                                settings.console_to_stdout);

    GObjectPtr<WebKitWebsitePolicies> policies(
        options.background_throttling
            ? webkit_website_policies_new()
            : webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
    // Clocks keep their 1 s timers while hidden or iconified.
    if (!options.background_throttling) disable_hidden_timer_throttling(web_settings.get());

    GObjectPtr<WebKitUserContentManager> content(settings.bridge->new_content_manager(options.label));
    // A related view shares its web process and so its context; the engine refuses both at once.
    const char* process_property = related ? "related-view" : "web-context";
    gpointer process_source = related ? static_cast<gpointer>(related) : settings.context->get();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,                       //
                                              process_property, process_source,           //
                                              "settings", web_settings.get(),             //
                                              "user-content-manager", content.get(),      //
                                              "website-policies", policies.get(),         //
                                              "is-controlled-by-automation", controlled,  //
                                              nullptr));
    if (options.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view, &clear);
    }
    return view;
}

// Tiling window managers (sway, i3) float a window whose minimum and maximum sizes are equal; the user's
// resize from the window's edge lifts the maximum until the window is next hidden.
void set_size_hints(NativeWindow& w, bool fixed) {
    GdkGeometry hints{};
    int flags = 0;
    if (const auto& least = w.options.min_inner_size) {
        hints.min_width = saturate<int>(least->w);
        hints.min_height = saturate<int>(least->h);
        flags |= GDK_HINT_MIN_SIZE;
    }
    if (fixed && w.options.floating) {
        gtk_window_get_size(w.window, &hints.min_width, &hints.min_height);
        hints.max_width = hints.min_width;
        hints.max_height = hints.min_height;
        flags |= GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(w.window, nullptr, &hints, GdkWindowHints(flags));
}

int scale_of(const NativeWindow& w) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(w.window));
}

void enter_fullscreen(NativeWindow& w) {
    GdkDisplay* display = gdk_display_get_default();
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native) : nullptr;
    if (!monitor) {
        int x = 0, y = 0;
        gtk_window_get_position(w.window, &x, &y);
        monitor = monitor_at_logical_point(x, y);
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // A fixed-size window tells the window manager its only size; let it take the monitor's.
    int width = -1, height = -1;
    gtk_widget_get_size_request(GTK_WIDGET(w.window), &width, &height);
    if (width > 0 && height > 0) w.size_before_fullscreen = LogicalSize{double(width), double(height)};
    gtk_widget_set_size_request(GTK_WIDGET(w.window), -1, -1);
    gtk_window_set_resizable(w.window, TRUE);
    // The new size hints go out now, not at GTK's next layout after the request: mutter refuses full
    // screen to a window of fixed size unless that size is the whole X screen's, one monitor's only
    // where there is one monitor.
    gtk_container_check_resize(GTK_CONTAINER(w.window));
    gtk_window_move(w.window, area.x, area.y);
    gtk_window_fullscreen(w.window);
    w.fullscreen_asked = g_get_monotonic_time();
    w.over_panels = true;
    // A clock under the main window, mapped again with its workspace or put back, stays under it
    // (FullScreenFocus::keep_under): xfwm4 gives a raised window the focus.
    if (!w.stepped_back) lie_over_panels(w);
}

// Full screen alone does not cover the monitor everywhere: fluxbox stacks a full-screen window that lacks
// the focus under the focused window of its monitor and its toolbar unless it is kept above, icewm keeps
// only the focused one over its taskbar and takes "above" for a layer under the taskbar, so the layer
// hint comes after it. The saver lies over the mini clock too, which icewm keeps in its layer of focused
// full-screen windows (float_over_full_screen).
void keep_over_panels(NativeWindow& w) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
    if (!native) return;
    gtk_window_set_keep_above(w.window, TRUE);
    set_layer(native, w.options.always_on_top ? kLayerFullScreen : kLayerAboveDocks);
}

void lie_over_panels(NativeWindow& w) {
    keep_over_panels(w);
    if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window))) gdk_window_raise(native);
}

void float_over_full_screen(NativeWindow& w) {
    set_layer(gtk_widget_get_window(GTK_WIDGET(w.window)), kLayerFullScreen);
}

void own_layer(NativeWindow& w) {
    gtk_window_set_keep_above(w.window, w.options.always_on_top);
    set_layer(gtk_widget_get_window(GTK_WIDGET(w.window)), kLayerNormal);
}

void leave_fullscreen(NativeWindow& w) {
    gtk_window_unfullscreen(w.window);
    if (w.over_panels) own_layer(w);
    w.over_panels = false;
    w.had_focus = false;
    if (w.size_before_fullscreen) {
        const int width = saturate<int>(w.size_before_fullscreen->w);
        const int height = saturate<int>(w.size_before_fullscreen->h);
        gtk_widget_set_size_request(GTK_WIDGET(w.window), width, height);
        gtk_window_resize(w.window, width, height);
        w.size_before_fullscreen.reset();
    }
    gtk_window_set_resizable(w.window, w.options.resizable);
}

void apply_input_shape(NativeWindow& w) {
    // Only after map: GTK resets the shape on realize, and before map the frame keeps taking clicks.
    if (!w.mapped) return;
    if (w.ignore_cursor_events) {
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(GTK_WIDGET(w.window), nothing);
        cairo_region_destroy(nothing);
    } else {
        gtk_widget_input_shape_combine_region(GTK_WIDGET(w.window), nullptr);
    }
}

}  // namespace vt::platform::gtk
