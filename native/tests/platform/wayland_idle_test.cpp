// The Wayland idle source against a stand-in compositor in this process: none of the compositors Debian
// 12 packages offers ext-idle-notify-v1. The stand-in runs its loop on a thread of its own and offers a
// seat and the notifier; the test tells it when the seat idles and resumes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <wayland-server.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ext-idle-notify-v1-server-protocol.h"
#include "platform/idle.h"

namespace vt::platform {
namespace {

using namespace std::chrono_literals;

// Serves a wl_seat and, unless told not to, the idle notifier global on a socket, running the
// Wayland event loop on loop_; the test thread reaches it only through the atomics told_ and
// timeout_ms_ and through quit.
class StandInCompositor {
public:
    // Commands from the test thread, picked up by run on its next pass; nothing means no command
    // is waiting.
    enum class Tell { nothing, idle, resume, quit };

    // On a socket of its own name, or the first free "wayland-N".
    explicit StandInCompositor(bool offers_notifier = true, const char* socket = nullptr)
        : display_(wl_display_create()) {
        // The notifier's request takes a seat, so a seat global is offered too; it handles no
        // devices.
        wl_global_create(display_, &wl_seat_interface, 1, this, bind_seat);
        if (offers_notifier)
            wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, bind_notifier);
        // A named socket that cannot be added leaves socket_ empty; with no name the library picks
        // the first free one.
        if (socket && wl_display_add_socket(display_, socket) == 0) socket_ = socket;
        if (!socket) socket_ = wl_display_add_socket_auto(display_);
        // The loop thread starts only after the globals and the socket exist, so a client
        // connecting at once finds them.
        loop_ = std::thread([this] { run(); });
    }
    ~StandInCompositor() {
        // After an explicit quit the thread is no longer joinable, so the display is not destroyed
        // a second time.
        if (loop_.joinable()) quit();
    }

    const std::string& socket() const { return socket_; }
    int timeout_asked() const { return timeout_ms_; }
    void tell(Tell what) { told_ = what; }
    // The loop must have stopped before the display goes, since run keeps using display_ until it
    // sees quit; the clients are destroyed first so that their resources go before the display.
    void quit() {
        told_ = Tell::quit;
        loop_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }

private:
    void run() {
        wl_event_loop* loop = wl_display_get_event_loop(display_);
        while (true) {
            // exchange takes the command and clears it, so each tell acts on one pass only; two
            // tells sent before a pass leave only the later one.
            Tell told = told_.exchange(Tell::nothing);
            if (told == Tell::quit) return;
            // Every live notification gets the event, and the flush sends it before the loop waits
            // up to 10 ms for requests, which bounds how late a tell is acted on.
            for (wl_resource* notification : notifications_) {
                if (told == Tell::idle) ext_idle_notification_v1_send_idled(notification);
                if (told == Tell::resume) ext_idle_notification_v1_send_resumed(notification);
            }
            wl_display_flush_clients(display_);
            wl_event_loop_dispatch(loop, 10);
        }
    }

    static void destroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // Runs when a notification resource is destroyed, by the client's destroy request or by its
    // disconnect, so notifications_ never keeps a dead resource.
    static void forget_notification(wl_resource* resource) {
        auto* self = static_cast<StandInCompositor*>(wl_resource_get_user_data(resource));
        std::erase(self->notifications_, resource);
    }
    static void get_notification(wl_client* client, wl_resource* notifier, std::uint32_t id,
                                 std::uint32_t timeout, wl_resource*) {
        auto* self = static_cast<StandInCompositor*>(wl_resource_get_user_data(notifier));
        wl_resource* notification = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
        wl_resource_set_implementation(notification, &kNotification, self, forget_notification);
        self->notifications_.push_back(notification);
        // Only the timeout of the latest request is kept; the test reads it from its own thread
        // through the atomic.
        self->timeout_ms_ = static_cast<int>(timeout);
    }
    // Serves the seat's three device requests, which create nothing.
    static void no_device(wl_client*, wl_resource*, std::uint32_t) {}

    static void bind_seat(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource* seat = wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(seat, &kSeat, data, nullptr);
    }
    static void bind_notifier(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
        wl_resource* notifier =
            wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(notifier, &kNotifier, data, nullptr);
    }

    static constexpr struct wl_seat_interface kSeat { no_device, no_device, no_device, destroy };
    static constexpr struct ext_idle_notifier_v1_interface kNotifier { destroy, get_notification };
    static constexpr struct ext_idle_notification_v1_interface kNotification { destroy };

    wl_display* display_;
    std::string socket_;
    std::vector<wl_resource*> notifications_;  // the loop's thread only
    std::atomic<Tell> told_{Tell::nothing};
    std::atomic<int> timeout_ms_{0};
    std::thread loop_;
};

// Readings come without waiting, so the test looks again until the one it expects comes.
template <class Check>
std::optional<double> reading_until(IdleSource& source, Check check) {
    // Polls every 10 ms for up to 10 s and returns the last reading even when check never held, so
    // the caller's EXPECT shows what came instead.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::optional<double> seconds;
    while (std::chrono::steady_clock::now() < deadline) {
        seconds = source.seconds();
        if (check(seconds)) return seconds;
        std::this_thread::sleep_for(10ms);
    }
    return seconds;
}

class WaylandIdle : public testing::Test {
protected:
    void SetUp() override {
        // wl_display_add_socket puts its socket in $XDG_RUNTIME_DIR, so a per-pid folder named
        // there keeps these sockets apart from a real session's.
        runtime_ = std::filesystem::temp_directory_path() / ("vt-wayland-" + std::to_string(::getpid()));
        std::filesystem::create_directories(runtime_);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        // WAYLAND_DISPLAY is cleared so the next test starts with no display named.
        unsetenv("WAYLAND_DISPLAY");
        std::filesystem::remove_all(runtime_);
    }
    std::filesystem::path runtime_;
};

TEST_F(WaylandIdle, the_idle_time_follows_idled_and_resumed_and_ends_with_the_compositor) {
    StandInCompositor compositor;
    setenv("WAYLAND_DISPLAY", compositor.socket().c_str(), 1);
    std::unique_ptr<IdleSource> source = make_wayland_idle_source();
    ASSERT_TRUE(source);
    // The source is expected to ask for notice after 1000 ms without input.
    EXPECT_EQ(compositor.timeout_asked(), 1000);
    EXPECT_EQ(source->seconds(), 0.0) << "no input for less than the notice";

    compositor.tell(StandInCompositor::Tell::idle);
    std::optional<double> idle = reading_until(*source, [](auto s) { return s && *s > 0; });
    ASSERT_TRUE(idle);
    // The reading is expected to include the 1 s of notice before the idled event; under 5 s
    // bounds how late it was read.
    EXPECT_GE(*idle, 1.0);
    EXPECT_LT(*idle, 5.0);
    std::this_thread::sleep_for(300ms);
    // The idle time keeps growing after the idled event with no further messages from the
    // compositor.
    EXPECT_GE(*source->seconds(), *idle + 0.3) << "the idle time goes on from the idled event";

    compositor.tell(StandInCompositor::Tell::resume);
    // The resumed event brings the reading back to exactly zero.
    EXPECT_EQ(reading_until(*source, [](auto s) { return s == 0.0; }), 0.0);

    compositor.quit();
    // Once the compositor is gone the reading becomes empty rather than staying at its last value.
    EXPECT_EQ(reading_until(*source, [](auto s) { return !s; }), std::nullopt);
}

TEST_F(WaylandIdle, no_source_without_a_named_wayland_display_or_a_notifier) {
    // A compositor on wayland-0, libwayland's default name, must still not be found while
    // WAYLAND_DISPLAY is unset.
    StandInCompositor on_default_name(true, "wayland-0");
    ASSERT_EQ(on_default_name.socket(), "wayland-0");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(make_wayland_idle_source()) << "an X11 session does not look for a compositor";

    StandInCompositor without_notifier(false);
    setenv("WAYLAND_DISPLAY", without_notifier.socket().c_str(), 1);
    // A compositor without the notifier global gives no source.
    EXPECT_FALSE(make_wayland_idle_source());
    setenv("WAYLAND_DISPLAY", "nobody-here", 1);
    // A name with no socket behind it gives no source either.
    EXPECT_FALSE(make_wayland_idle_source());
}

}  // namespace
}  // namespace vt::platform
