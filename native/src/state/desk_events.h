#pragma once

#include <functional>
#include <nlohmann/json.hpp>

#include "platform/bridge.h"
#include "state/app.h"

// The "desk" event, which tells every page about changes, and its most frequent payload, the
// runtime snapshot.
namespace vt {

// {"kind", "phase", "round", "end", "left", "total", "paused"}.
nlohmann::json timer_json(const TimerState& timer);
// {"kind", "label", "id", "since"}.
nlohmann::json ring_json(const RingState& ring);

// {"t": "state", "clocks", "saver", "off", "fs", "timer", "ringing", "update"}; absent records
// and no pending update are null, an empty full-screen set is [].
nlohmann::json state_payload(const Runtime& rt);

// Sends "desk" with `payload` to every window; a failed send is nobody's concern.
void emit_desk(platform::Bridge& bridge, const nlohmann::json& payload);

// Copies the snapshot under App.rt, releases it, sends it, then runs `push_face`.
void emit_state(App& app, platform::Bridge& bridge, const std::function<void()>& push_face);

}  // namespace vt
