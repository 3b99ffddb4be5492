/*
 * Tracks the screensaver's active state on the session bus. start subscribes to ActiveChanged and
 * watches the org.freedesktop.ScreenSaver name. on_appeared records the owner's unique name and
 * asks GetActive, on_signal accepts a signal only from that recorded owner, and on_vanished clears
 * the owner and reports the session as unlocked. Every path goes through set_locked, which runs
 * the change callback only when the value actually flips.
 */
#include "platform/gtk/session_lock.h"

namespace vt::platform::gtk {

namespace {

constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";
constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";
// Applies to GetActive; a reply that does not arrive within this time leaves the current state
// unchanged.
constexpr int kBusTimeoutMs = 500;

}  // namespace

SessionLockWatch::~SessionLockWatch() {
    if (name_watch_) g_bus_unwatch_name(name_watch_);
    // A subscription exists only once the bus was reached, so both are checked.
    if (subscription_ && bus_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

void SessionLockWatch::start(std::function<void()> changed) {
    changed_ = std::move(changed);
    // Blocks the main thread until the bus connection is made.
    bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
    if (!bus_) return;
    // Broadcasts come only from the name's owner; a signal sent straight to us by another client is
    // dropped in on_signal, so no other client can lock or unlock the faces.
    subscription_ =
        g_dbus_connection_signal_subscribe(bus_.get(), kScreenSaver, kScreenSaver, "ActiveChanged", nullptr,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
    // If the name already has an owner, on_appeared runs for it, so the starting state is read
    // without waiting for a signal.
    name_watch_ = g_bus_watch_name_on_connection(bus_.get(), kScreenSaver, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                 on_appeared, on_vanished, this, nullptr);
}

void SessionLockWatch::on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer self) {
    auto* watch = static_cast<SessionLockWatch*>(self);
    // A signal with no sender, or one that arrives while no owner is known (owner_ empty), is
    // ignored.
    if (!sender || watch->owner_ != sender) return;
    // A signal with the wrong argument type is dropped instead of being read.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean active = FALSE;
    g_variant_get(parameters, "(b)", &active);
    watch->set_locked(active);
}

void SessionLockWatch::on_appeared(GDBusConnection* bus, const gchar*, const gchar* owner, gpointer self) {
    // A new owner replaces the old one, so later signals from the previous service are dropped.
    static_cast<SessionLockWatch*>(self)->owner_ = owner;
    g_dbus_connection_call(bus, owner, kScreenSaverPath, kScreenSaver, "GetActive", nullptr,
                           G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, kBusTimeoutMs, nullptr,
                           on_active_reply, self);
}

void SessionLockWatch::on_vanished(GDBusConnection*, const gchar*, gpointer self) {
    auto* watch = static_cast<SessionLockWatch*>(self);
    watch->owner_.clear();
    // A vanished service counts as unlocked, and the callback runs only if it was locked before.
    watch->set_locked(false);
}

// A service without GetActive (or one that fails it) counts as not locked until it signals.
void SessionLockWatch::on_active_reply(GObject* bus, GAsyncResult* result, gpointer self) {
    VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
    // A failed or timed-out call leaves the state as it is.
    if (!reply) return;
    gboolean active = FALSE;
    g_variant_get(reply.get(), "(b)", &active);
    static_cast<SessionLockWatch*>(self)->set_locked(active);
}

void SessionLockWatch::set_locked(bool locked) {
    // exchange returns the previous value; when it equals the new one, nothing has changed and no
    // callback runs.
    if (locked_.exchange(locked) == locked) return;
    if (changed_) changed_();
}

}  // namespace vt::platform::gtk
