/*
 * Checks how Xwayland's monitor names are exchanged for the session's connector names.
 * name_xwayland_outputs matches each monitor named XWAYLAND plus a number to a session output at
 * the same place and size, and keeps the Xwayland name in xwayland_output. XwaylandNames wraps
 * that with a question to the session, asked again only when the monitor list changes or after a
 * silence, with waits that double from 1 s up to 64 s. The sway tests cover reading a GET_OUTPUTS
 * reply, finding the runtime folder in an environment block, and asking only a socket of the
 * compositor's own process and user, in a folder others cannot write to, without ever blocking on
 * it.
 */
#include "platform/xwayland_outputs.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/sway_outputs.h"

namespace vt::platform {
namespace {

// Renders monitors as name(xwayland_output), each followed by a space, so a whole list compares as
// one string; an empty xwayland_output shows as ().
std::string names(const std::vector<DisplayMonitor>& monitors) {
    std::string out;
    for (const DisplayMonitor& m : monitors) out += m.name + "(" + m.xwayland_output + ") ";
    return out;
}

TEST(XwaylandOutputs, TakeTheConnectorOfTheSessionOutputAtTheirPlaceAndSize) {
    struct Case {
        const char* what;
        std::vector<DisplayMonitor> monitors;
        std::vector<SessionOutput> outputs;
        std::string expected;
    };
    const DisplayMonitor left{"XWAYLAND0", 0, 0, 1920, 1080, 1, true};
    const DisplayMonitor right{"XWAYLAND2", 1920, 0, 1920, 1080, 1, false};
    // Matching goes by place and size, not list order: Meta-0 lands at 0,0 though listed second,
    // and a different size at that place renames nothing. At a shared place, XWAYLAND9 gets HDMI-1
    // and XWAYLAND10 eDP-1, and a lone XWAYLAND0 gets DP-1 over DP-2, so neither list's order
    // decides. Leftovers on either side keep their own name. A monitor named XWAYLAND plus digits
    // always shows its own name in brackets, while any other name gets an empty xwayland_output,
    // even when an output matches it.
    const std::vector<Case> cases = {
        {"both named",
         {left, right},
         {{"Meta-1", 1920, 0, 1920, 1080}, {"Meta-0", 0, 0, 1920, 1080}},
         "Meta-0(XWAYLAND0) Meta-1(XWAYLAND2) "},
        {"the session does not tell", {left, right}, {}, "XWAYLAND0(XWAYLAND0) XWAYLAND2(XWAYLAND2) "},
        {"another size at that place", {left}, {{"DP-1", 0, 0, 1280, 1024}}, "XWAYLAND0(XWAYLAND0) "},
        {"mirrored: the outputs at one place take its connectors in order",
         {{"XWAYLAND10", 0, 0, 1920, 1080}, {"XWAYLAND9", 0, 0, 1920, 1080}, right},
         {{"eDP-1", 0, 0, 1920, 1080}, {"HDMI-1", 0, 0, 1920, 1080}, {"Meta-1", 1920, 0, 1920, 1080}},
         "eDP-1(XWAYLAND10) HDMI-1(XWAYLAND9) Meta-1(XWAYLAND2) "},
        {"mirrored, one output told yet",
         {left},
         {{"DP-2", 0, 0, 1920, 1080}, {"DP-1", 0, 0, 1920, 1080}},
         "DP-1(XWAYLAND0) "},
        {"mirrored, one connector told yet",
         {{"XWAYLAND1", 0, 0, 1920, 1080}, left},
         {{"DP-1", 0, 0, 1920, 1080}},
         "XWAYLAND1(XWAYLAND1) DP-1(XWAYLAND0) "},
        {"X11's own names stay",
         {{"HDMI-1", 0, 0, 1920, 1080, 1, true}},
         {{"DP-1", 0, 0, 1920, 1080}},
         "HDMI-1() "},
        {"not Xwayland's numbering",
         {{"XWAYLAND", 0, 0, 1920, 1080}, {"XWAYLAND1a", 1920, 0, 1920, 1080}},
         {{"DP-1", 0, 0, 1920, 1080}, {"DP-2", 1920, 0, 1920, 1080}},
         "XWAYLAND() XWAYLAND1a() "},
    };
    for (const Case& c : cases) {
        // name_xwayland_outputs edits the list in place, so each case works on a copy of its const
        // monitors.
        std::vector<DisplayMonitor> monitors = c.monitors;
        name_xwayland_outputs(monitors, c.outputs);
        EXPECT_EQ(names(monitors), c.expected) << c.what;
    }
}

// Drives XwaylandNames through a fixed series of readings on a clock set by hand, checking both
// the names and whether this reading asked the session.
TEST(XwaylandOutputs, TheSessionIsAskedOnlyWhenXwaylandsListChangesOrItGaveNoAnswer) {
    using std::chrono::seconds;
    const DisplayMonitor left{"XWAYLAND0", 0, 0, 1920, 1080, 1, true};
    const DisplayMonitor right{"XWAYLAND1", 1920, 0, 1920, 1080, 1, false};
    const DisplayMonitor mirrored{"XWAYLAND1", 0, 0, 1920, 1080, 1, false};
    struct Reading {
        std::vector<DisplayMonitor> monitors;
        SessionReading session;  // what the session tells when asked; none: no answer
        bool asked;
        std::string expected;
        seconds after{0};  // since the reading before
    };
    const std::vector<SessionOutput> side_by_side = {{"Meta-0", 0, 0, 1920, 1080},
                                                     {"Meta-1", 1920, 0, 1920, 1080}};
    const std::vector<SessionOutput> one_place = {{"Meta-0", 0, 0, 1920, 1080}, {"Meta-1", 0, 0, 1920, 1080}};
    const std::vector<SessionOutput> nothing;  // as weston tells
    const std::string both = "Meta-0(XWAYLAND0) Meta-1(XWAYLAND1) ";
    const std::string unnamed = "XWAYLAND0(XWAYLAND0) XWAYLAND1(XWAYLAND1) ";
    // An empty answer counts as an answer and is kept (4, 5). A silence leaves the monitors
    // unnamed, and the same list is asked again only after its wait: the silence at 6 waits 1 s,
    // so 7 at once is not asked; 8 after 1 s is asked and silent again, waiting 2 s; 9 after 1 s
    // is not asked, and 10 one second later is. Once answered, the same list is not asked even 100
    // s later (11), and a list without Xwayland names never asks (12).
    const std::vector<Reading> readings = {
        {{left, right}, side_by_side, true, both},
        {{left, right}, std::nullopt, false, both},
        {{left, mirrored}, one_place, true, both},
        {{left, mirrored}, one_place, false, both},
        {{left}, nothing, true, "XWAYLAND0(XWAYLAND0) "},
        {{left}, nothing, false, "XWAYLAND0(XWAYLAND0) "},
        {{left, right}, std::nullopt, true, unnamed},
        {{left, right}, side_by_side, false, unnamed},
        {{left, right}, std::nullopt, true, unnamed, seconds(1)},
        {{left, right}, side_by_side, false, unnamed, seconds(1)},
        {{left, right}, side_by_side, true, both, seconds(1)},
        {{left, right}, std::nullopt, false, both, seconds(100)},
        {{{"HDMI-1", 0, 0, 1920, 1080}}, side_by_side, false, "HDMI-1() "},  // X11 itself
    };
    // The clock starts at its epoch and moves only by each reading's after, so waits are checked
    // exactly without sleeping.
    XwaylandNames::Clock::time_point now{};
    SessionReading session;
    int asks = 0;
    std::vector<XwaylandNames::Clock::duration> waits;
    // The three callables are the question to the session, the report of each silence with the
    // wait before the next question, and the clock.
    XwaylandNames naming(
        [&] {
            ++asks;
            return session;
        },
        [&](XwaylandNames::Clock::duration wait) { waits.push_back(wait); }, [&] { return now; });
    for (std::size_t i = 0; i < readings.size(); ++i) {
        now += readings[i].after;
        session = readings[i].session;
        const int before = asks;
        EXPECT_EQ(names(naming.named(readings[i].monitors)), readings[i].expected) << "reading " << i;
        // Comparing asks before and after shows whether this reading, on its own, asked.
        EXPECT_EQ(asks - before, readings[i].asked ? 1 : 0) << "reading " << i;
    }
    // Each silence is told with the wait before the next question, twice the one before.
    EXPECT_EQ(waits, (std::vector<XwaylandNames::Clock::duration>{seconds(1), seconds(2)}));
}

// Every question here goes unanswered. The wait is reached exactly: after 900 ms nothing, at 1000
// ms a question. It doubles with each further silence, 1, 2, 4 and up to 32 s, then stays at 64 s,
// so 63 s passes unasked and 64 s asks. A changed list is asked at once despite a pending wait and
// starts again from 1 s, which is why the expected waits open with two 1 s entries.
TEST(XwaylandOutputs, AnUnansweredListIsAskedAgainAfterOneSecondThenTwiceAsLong) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const DisplayMonitor left{"XWAYLAND0", 0, 0, 1920, 1080, 1, true};
    const DisplayMonitor mirrored{"XWAYLAND1", 0, 0, 1920, 1080, 1, false};
    const DisplayMonitor right{"XWAYLAND1", 1920, 0, 1920, 1080, 1, false};
    struct Reading {
        std::vector<DisplayMonitor> monitors;
        milliseconds after;  // since the reading before
        bool asked;
    };
    // The session stays silent throughout, as mutter busy after it laid out its monitors anew.
    const std::vector<Reading> readings = {
        {{left, mirrored}, milliseconds(0), true},
        {{left, right}, milliseconds(100), true},  // a second list at once: its own first wait
        {{left, right}, milliseconds(900), false},
        {{left, right}, milliseconds(100), true},  // 1 s after its silence
        {{left, right}, milliseconds(1900), false},
        {{left, right}, milliseconds(100), true},  // 2 s
        {{left, right}, seconds(4), true},
        {{left, right}, seconds(8), true},
        {{left, right}, seconds(16), true},
        {{left, right}, seconds(32), true},
        {{left, right}, seconds(63), false},
        {{left, right}, seconds(1), true},  // 64 s, the longest wait
        {{left, right}, seconds(64), true},
    };
    XwaylandNames::Clock::time_point now{};
    int asks = 0;
    std::vector<XwaylandNames::Clock::duration> waits;
    XwaylandNames naming(
        [&]() -> SessionReading {
            ++asks;
            // nullopt is a silence, unlike an empty list, which would be an answer.
            return std::nullopt;
        },
        [&](XwaylandNames::Clock::duration wait) { waits.push_back(wait); }, [&] { return now; });
    for (std::size_t i = 0; i < readings.size(); ++i) {
        now += readings[i].after;
        const int before = asks;
        naming.named(readings[i].monitors);
        EXPECT_EQ(asks - before, readings[i].asked ? 1 : 0) << "reading " << i;
    }
    // Ten questions, each silent, each reported once with the wait after it.
    EXPECT_EQ(waits, (std::vector<XwaylandNames::Clock::duration>{
                         seconds(1), seconds(1), seconds(2), seconds(4), seconds(8), seconds(16), seconds(32),
                         seconds(64), seconds(64), seconds(64)}));
}

// The second reading starts while the first one's question is still open, and it is expected to
// share that question and its outcome, so one ask and one 1 s silence are counted.
TEST(XwaylandOutputs, ReadingsAtOnceShareOneQuestionAndOneSilence) {
    const std::vector<DisplayMonitor> monitors = {{"XWAYLAND0", 0, 0, 1920, 1080, 1, true}};
    std::atomic<int> asks{0};
    std::atomic<bool> release{false};
    std::vector<XwaylandNames::Clock::duration> waits;
    XwaylandNames naming(
        [&]() -> SessionReading {
            ++asks;
            while (!release) std::this_thread::yield();  // the session takes its time, then stays silent
            return std::nullopt;
        },
        [&](XwaylandNames::Clock::duration wait) { waits.push_back(wait); });
    std::thread first([&] { naming.named(monitors); });
    while (asks == 0) std::this_thread::yield();
    // Started only after the question is under way, so the two readings overlap.
    std::thread second([&] { naming.named(monitors); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the second reading is under way
    // release lets the open question end in silence, and both readings then finish.
    release = true;
    first.join();
    second.join();
    EXPECT_EQ(asks, 1);
    EXPECT_EQ(waits, (std::vector<XwaylandNames::Clock::duration>{std::chrono::seconds(1)}));
}

// Only entries with a string name, active true and a rect of four numbers are kept, in reply
// order; HDMI-A-1 is inactive, DP-3 has x as a string and one entry has the number 7 as its name,
// so two outputs remain. A negative x is kept as it is.
TEST(SwayOutputs, ActiveOutputsWithTheirConnectorAndPlace) {
    const char* reply = R"([
        {"name": "HEADLESS-1", "make": "headless", "model": "headless", "serial": "", "active": true,
         "rect": {"x": 0, "y": 0, "width": 1920, "height": 1080}, "scale": 1.0},
        {"name": "HDMI-A-1", "active": false, "rect": {"x": 0, "y": 0, "width": 0, "height": 0}},
        {"name": "DP-2", "active": true, "rect": {"x": -1280, "y": 40, "width": 1280, "height": 1024}},
        {"name": "DP-3", "active": true, "rect": {"x": "0", "y": 0, "width": 1280, "height": 1024}},
        {"name": 7, "active": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 1024}},
        "garbage"
    ])";
    std::vector<SessionOutput> outputs = sway_outputs_from_reply(reply);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0].connector, "HEADLESS-1");
    EXPECT_EQ(outputs[1].connector, "DP-2");
    EXPECT_EQ(outputs[1].x, -1280);
    EXPECT_EQ(outputs[1].y, 40);
    EXPECT_EQ(outputs[1].w, 1280u);
    EXPECT_EQ(outputs[1].h, 1024u);
    // Text that is not an array of objects, or not JSON at all, gives an empty list.
    for (const char* unreadable : {"", "{", "{}", "[[[]]]", "null"})
        EXPECT_TRUE(sway_outputs_from_reply(unreadable).empty());
}

// The environment is a block of NUL-ended NAME=value entries, written with string_view literals so
// the embedded NULs stay. XDG_RUNTIME_DIR is matched as a whole name, the last entry may lack its
// NUL, and an empty or absent value falls back to /run/user/ plus the given uid.
TEST(SwayOutputs, TheFolderSwayKeepsItsSocketIn) {
    using namespace std::string_view_literals;
    EXPECT_EQ(sway_runtime_folder("HOME=/home/u\0XDG_RUNTIME_DIR=/run/user/999\0PATH=/bin\0"sv, 999),
              "/run/user/999");
    EXPECT_EQ(sway_runtime_folder("XDG_RUNTIME_DIR=/tmp/vt/sway/runtime"sv, 999), "/tmp/vt/sway/runtime");
    // Another user's process, whose environment cannot be read: the system's runtime folder for its user.
    EXPECT_EQ(sway_runtime_folder("", 999), "/run/user/999");
    EXPECT_EQ(sway_runtime_folder("XDG_RUNTIME_DIR=\0MY_XDG_RUNTIME_DIR=/x\0"sv, 999), "/run/user/999");
}

// A sway's IPC socket in a folder of its own, named after this process, that answers GET_OUTPUTS with
// one output, or when busy closes the connection unanswered, and counts the requests it was sent.
class StandInSway {
public:
    // The socket name carries this process's uid and pid, which the lookup without SWAYSOCK is
    // expected to find in the folder.
    explicit StandInSway(bool busy = false) : busy_(busy) {
        char folder[] = "/tmp/vt-sway-XXXXXX";
        folder_ = ::mkdtemp(folder);
        path_ =
            folder_ + "/sway-ipc." + std::to_string(::getuid()) + "." + std::to_string(::getpid()) + ".sock";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copying size() bytes leaves the final NUL from the zeroed address; the path must stay
        // shorter than sun_path.
        std::memcpy(address.sun_path, path_.c_str(), path_.size());
        // A failed bind or listen is reported, but the server thread still starts; its accept then
        // fails and serve returns.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0)
            ADD_FAILURE() << "no socket at " << path_;
        server_ = std::thread([this] { serve(); });
    }
    ~StandInSway() {
        ::shutdown(listener_, SHUT_RDWR);  // ends the wait in accept
        server_.join();
        ::close(listener_);
        std::filesystem::remove_all(folder_);
    }
    const std::string& folder() const { return folder_; }
    const std::string& path() const { return path_; }
    int requests() const { return requests_; }

private:
    void serve() {
        // The loop's third clause closes each connection, also after a continue; a failed accept,
        // as after the shutdown in the destructor, ends the loop.
        for (int client; (client = ::accept(listener_, nullptr, nullptr)) >= 0; ::close(client)) {
            // The 14-byte header holds the payload length at offset 6; it is sent back with only
            // that length rewritten, so its other bytes are echoed from the request.
            char header[14];
            if (::recv(client, header, sizeof header, MSG_WAITALL) != sizeof header) continue;
            ++requests_;
            // A busy server counts the request and closes the connection without a reply.
            if (busy_) continue;
            const std::string reply =
                R"([{"name": "HEADLESS-2", "active": true, "rect": {"x": 1920, "y": 0, "width": 1920, "height": 1080}}])";
            const auto length = static_cast<std::uint32_t>(reply.size());
            std::memcpy(header + 6, &length, 4);
            ::send(client, header, sizeof header, MSG_NOSIGNAL);
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }

    const bool busy_;
    std::string folder_;
    std::string path_;
    int listener_ = -1;
    // Written by the server thread while the test thread reads it, hence atomic.
    std::atomic<int> requests_{0};
    std::thread server_;
};

// This process's pid and uid: the peer the socket's listener is compared against, which here does
// own the listener.
SocketPeer this_process() {
    return {::getpid(), ::getuid()};
}

TEST(SwayOutputs, OnlyTheCompositorsOwnSwayIsAsked) {
    StandInSway sway;

    // Found in its folder without SWAYSOCK, as when a launcher does not pass it on; or over SWAYSOCK.
    for (const std::string& swaysock : {std::string(), sway.path()}) {
        // An empty SWAYSOCK makes the lookup go by name in the folder; either way the same socket
        // answers, once per call.
        SessionReading outputs = ask_sway_outputs(this_process(), swaysock, sway.folder());
        ASSERT_TRUE(outputs);
        ASSERT_EQ(outputs->size(), 1u);
        EXPECT_EQ((*outputs)[0].connector, "HEADLESS-2");
        EXPECT_EQ((*outputs)[0].x, 1920);
    }
    EXPECT_EQ(sway.requests(), 2);

    // A socket whose listener is another process or user: left unasked, nothing to tell.
    for (SocketPeer other : {SocketPeer{1, ::getuid()}, SocketPeer{::getpid(), ::getuid() + 1}}) {
        SessionReading others = ask_sway_outputs(other, sway.path(), sway.folder());
        // A refusal is an engaged but empty reading, an answer with nothing to tell, which
        // XwaylandNames keeps rather than asking again.
        ASSERT_TRUE(others);
        EXPECT_TRUE(others->empty());
    }
    // Neither refusal reached the socket.
    EXPECT_EQ(sway.requests(), 2);
}

TEST(SwayOutputs, ASocketOthersCanPutInPlaceIsNotAsked) {
    StandInSway sway;
    const std::filesystem::path folder = sway.folder();
    // The link sits beside the folder, not inside it, so the destructor's remove_all would not
    // take it; it is removed by hand below.
    const std::string link = folder.string() + "-link";
    std::filesystem::create_directory_symlink(folder, link);
    struct Case {
        const char* what;
        std::string runtime_folder;
        std::filesystem::perms writable_by_others;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"a folder others may write to", folder, std::filesystem::perms::others_write},
             {"a folder its group may write to", folder, std::filesystem::perms::group_write},
             {"a link to the folder", link, std::filesystem::perms::none},
         }) {
        // Each case loosens the folder for one call only and tightens it right after, so the next
        // case starts from the private folder mkdtemp made.
        std::filesystem::permissions(folder, c.writable_by_others, std::filesystem::perm_options::add);
        SessionReading outputs = ask_sway_outputs(this_process(), "", c.runtime_folder);
        std::filesystem::permissions(folder, c.writable_by_others, std::filesystem::perm_options::remove);
        ASSERT_TRUE(outputs) << c.what;
        EXPECT_TRUE(outputs->empty()) << c.what;
    }
    std::filesystem::remove(link);
    // None of the three refused folders let a request through.
    EXPECT_EQ(sway.requests(), 0);
    // Only that an answer came is checked here: the unchanged folder is asked, and one request
    // arrives.
    EXPECT_TRUE(ask_sway_outputs(this_process(), "", folder));  // and the folder as it is: asked
    EXPECT_EQ(sway.requests(), 1);
}

TEST(SwayOutputs, ASwayThatGivesNoReplyIsToBeAskedAgain) {
    StandInSway sway(/*busy=*/true);
    // A connection closed without a reply gives a disengaged reading, the silence that makes
    // XwaylandNames ask again later.
    EXPECT_FALSE(ask_sway_outputs(this_process(), "", sway.folder()));
    EXPECT_EQ(sway.requests(), 1);
}

// A listener whose queue is full (nothing accepted, backlog 0): a connect to it would wait.
TEST(SwayOutputs, AFullQueueIsNeverWaitedOn) {
    char made[] = "/tmp/vt-full-XXXXXX";
    const std::string folder = ::mkdtemp(made);
    const std::string path =
        folder + "/sway-ipc." + std::to_string(::getuid()) + "." + std::to_string(::getpid()) + ".sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Backlog 0 with nothing ever accepted lets the queue fill after very few connects.
    ASSERT_EQ(::listen(listener, 0), 0);
    std::vector<int> queued;
    // Non-blocking connects go on until one fails, so the queue is full; every queued client stays
    // open until the end, keeping it full.
    for (;;) {
        int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(client);
            break;
        }
        queued.push_back(client);
    }
    const auto start = std::chrono::steady_clock::now();
    // Over SWAYSOCK and in sway's folder: no answer yet, to be asked again, and at once.
    EXPECT_FALSE(ask_sway_outputs(this_process(), path, folder));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    for (int client : queued) ::close(client);
    ::close(listener);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vt::platform
