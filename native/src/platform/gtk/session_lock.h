#pragma once
// Whether the desktop session's screen lock (or blanker) is up, from the active state of
// org.freedesktop.ScreenSaver on the session bus: its GetActive when the service appears, then its
// ActiveChanged signal, taken only from the owner of that name.

#include <gio/gio.h>

#include <atomic>
#include <functional>
#include <string>

#include "platform/gtk/gobject_ptr.h"

namespace vt::platform::gtk {

class SessionLockWatch {
public:
    SessionLockWatch() = default;
    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;
    ~SessionLockWatch();

    // On the main thread; `changed` runs there after every change. No session bus: never locked.
    void start(std::function<void()> changed);
    bool locked() const { return locked_.load(); }

private:
    static void on_signal(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self);
    static void on_appeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
    static void on_vanished(GDBusConnection*, const gchar*, gpointer self);
    static void on_active_reply(GObject* bus, GAsyncResult* result, gpointer self);
    void set_locked(bool locked);

    std::function<void()> changed_;
    std::string owner_;  // the unique bus name of the service now, empty while there is none
    std::atomic<bool> locked_{false};
    GObjectPtr<GDBusConnection> bus_;
    guint subscription_ = 0;
    guint name_watch_ = 0;
};

}  // namespace vt::platform::gtk
