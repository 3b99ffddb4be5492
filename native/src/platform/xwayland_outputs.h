#pragma once
// Xwayland before 23.1 names its outputs XWAYLAND0, XWAYLAND1, … in the order they appear, not by
// connector: a monitor unplugged and plugged in again comes back under the next number. The session
// (the compositor) knows each output's connector and place; an Xwayland output takes the connector of
// the session's output at its place and size.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.h"

namespace vt::platform {

// One output as the session lays it out, in the X screen's pixels.
struct SessionOutput {
    std::string connector;  // "DP-1", "HDMI-A-1"
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t w = 0;
    std::uint32_t h = 0;
};

// What the session told of its outputs: none where it was asked and gave no answer (busy, as mutter
// is under load just after it laid out its monitors anew); an empty list where it has nothing to tell.
using SessionReading = std::optional<std::vector<SessionOutput>>;

// "XWAYLAND" followed by digits only.
bool is_numbered_xwayland_output(std::string_view name);

// Notes each numbered Xwayland output's X name in `xwayland_output` and names it by the connector of a
// session output with its place and size. Mirrored monitors share one place, each with an Xwayland
// output and a connector, and which is which cannot be told: both show one picture, so the outputs
// there take those connectors in order, the lowest number the first connector by name. An output with
// no connector left at its place keeps its X name.
void name_xwayland_outputs(std::vector<DisplayMonitor>& monitors, const std::vector<SessionOutput>& outputs);

// Whether any monitor is a numbered Xwayland output.
bool any_numbered_xwayland_output(const std::vector<DisplayMonitor>& monitors);

// Names the monitor lists read one after another, asking the session only when Xwayland's list changes
// (a new number or place): a monitor that comes, goes or is set anew changes it, and the compositor has
// laid the monitor out before Xwayland hears of it. What the session told is kept, also where it named
// nothing, so a session that cannot tell is not asked again at every reading. One that gave no answer
// is asked again at a reading 1 s later, then twice as long after each silence about the same list, up
// to 64 s. Any thread; one question at a time, so that readings made at once share its answer or its
// silence.
class XwaylandNames {
public:
    using ReadSession = std::function<SessionReading()>;
    using Clock = std::chrono::steady_clock;
    // Called when the session gave no answer, with the time after which a reading asks it again; that
    // time replaces any told before.
    using Unanswered = std::function<void(Clock::duration ask_again_in)>;

    explicit XwaylandNames(ReadSession read_session, Unanswered unanswered = {},
                           std::function<Clock::time_point()> now = Clock::now)
        : read_session_(std::move(read_session)), unanswered_(std::move(unanswered)), now_(std::move(now)) {}

    std::vector<DisplayMonitor> named(std::vector<DisplayMonitor> monitors);

private:
    static constexpr Clock::duration kFirstWait = std::chrono::seconds(1);
    static constexpr Clock::duration kLastWait = std::chrono::seconds(64);

    ReadSession read_session_;
    Unanswered unanswered_;
    std::function<Clock::time_point()> now_;
    std::mutex lock_;                    // held while the session is asked
    std::vector<DisplayMonitor> read_;   // the list the session was last asked about
    std::vector<DisplayMonitor> named_;  // and that list named
    bool answered_ = true;               // whether that question had an answer
    Clock::time_point ask_again_at_{};   // if not, when to ask again
    Clock::duration wait_ = kFirstWait;  // the wait after the next silence
};

}  // namespace vt::platform
