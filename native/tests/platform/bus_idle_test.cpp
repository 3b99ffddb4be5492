// The idle sources on the session bus against stand-in services on a private bus: the names, paths
// and reply types each desktop documents, and no reading while a service is not there.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/idle.h"

namespace vt::platform {
namespace {

struct IdleService {
    const char* name;
    const char* path;
    const char* interface;
    const char* xml;
    GVariant* (*reply)();
};

// 61,500 ms as a 64-bit 't' value; the Mutter test expects 61.5 seconds from it.
GVariant* mutter_reply() {
    return g_variant_new("(t)", static_cast<guint64>(61'500));
}
// 125,000 ms as a 32-bit 'u' value, read back as 125.0 seconds.
GVariant* screen_saver_reply() {
    return g_variant_new("(u)", 125'000U);
}

const IdleService kMutter{"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                          "org.gnome.Mutter.IdleMonitor",
                          "<node><interface name='org.gnome.Mutter.IdleMonitor'><method name='GetIdletime'>"
                          "<arg type='t' direction='out'/></method></interface></node>",
                          mutter_reply};
const IdleService kScreenSaver{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                               "org.freedesktop.ScreenSaver",
                               "<node><interface name='org.freedesktop.ScreenSaver'>"
                               "<method name='GetSessionIdleTime'><arg type='u' direction='out'/></method>"
                               "</interface></node>",
                               screen_saver_reply};

// A private session bus for the test, and a stand-in service on a connection and thread of its own.
class BusIdle : public testing::Test {
protected:
    void SetUp() override {
        // g_test_dbus_up starts a private bus and points DBUS_SESSION_BUS_ADDRESS at it, so the
        // idle sources under test reach this bus and not the real session.
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
    }
    void TearDown() override {
        // Only a test that called serve has a thread, loop and context. The loop must be quit
        // before joining, or join would wait on a loop that never returns. The bus goes down only
        // after the service thread has finished.
        if (serving_.joinable()) {
            g_main_loop_quit(loop_);
            serving_.join();
            g_main_loop_unref(loop_);
            g_main_context_unref(context_);
        }
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }

    void serve(const IdleService& service) {
        context_ = g_main_context_new();
        loop_ = g_main_loop_new(context_, FALSE);
        // The service is captured by reference, so it must outlive the thread, as the file-level
        // constants do.
        serving_ = std::thread([this, &service] {
            // Making the new context the thread's default ties the connection's dispatch to the
            // loop run below.
            g_main_context_push_thread_default(context_);
            GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
                g_test_dbus_get_bus_address(bus_),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(service.xml, nullptr);
            // Static, since the registration keeps pointing at the vtable for as long as the
            // object is registered.
            static const GDBusInterfaceVTable vtable{answer, nullptr, nullptr, {}};
            g_dbus_connection_register_object(connection, service.path, node->interfaces[0], &vtable,
                                              const_cast<IdleService*>(&service), nullptr, nullptr);
            // Takes the well-known name with flags 0. The reply is not inspected, so serve relies
            // on the owner poll below.
            GVariant* owned = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", service.name, 0U), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                nullptr, nullptr);
            g_variant_unref(owned);
            // Serves calls until TearDown quits the loop, then frees what this thread made.
            g_main_loop_run(loop_);
            g_dbus_node_info_unref(node);
            g_object_unref(connection);
            g_main_context_pop_thread_default(context_);
        });
        // Polls every 10 ms, for at most 10 seconds, until the bus reports an owner for the name,
        // so the test's next reading does not race the name request.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!owner_known(service.name) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

private:
    // Any method call on the object answers with the service's reply; the data pointer is the
    // IdleService given at registration.
    static void answer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
                       GDBusMethodInvocation* invocation, gpointer data) {
        g_dbus_method_invocation_return_value(invocation, static_cast<IdleService*>(data)->reply());
    }

    // Opens a new connection for each probe and asks the bus NameHasOwner, with the reply type
    // checked as (b).
    bool owner_known(const char* name) {
        GDBusConnection* probe = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(bus_),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(
            probe, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        g_object_unref(probe);
        return owned;
    }

    GTestDBus* bus_ = nullptr;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    std::thread serving_;
};

TEST_F(BusIdle, mutters_idle_monitor_in_milliseconds) {
    std::unique_ptr<IdleSource> source = make_mutter_idle_source();
    ASSERT_TRUE(source);
    // Before serve, nothing owns the name, and the source reports no reading.
    EXPECT_EQ(source->seconds(), std::nullopt) << "no idle monitor, no reading";
    serve(kMutter);
    EXPECT_EQ(source->seconds(), 61.5);
}

TEST_F(BusIdle, the_screen_savers_session_idle_time_in_milliseconds) {
    std::unique_ptr<IdleSource> source = make_screen_saver_idle_source();
    ASSERT_TRUE(source);
    EXPECT_EQ(source->seconds(), std::nullopt);
    serve(kScreenSaver);
    EXPECT_EQ(source->seconds(), 125.0);
}

}  // namespace
}  // namespace vt::platform
