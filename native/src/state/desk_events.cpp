/*
 * Turns runtime records into JSON and sends them as the "desk" event; emit_state builds the
 * snapshot under the Runtime lock, sends it after releasing the lock, then pushes the face.
 */
#include "state/desk_events.h"

namespace vt {

nlohmann::json timer_json(const TimerState& timer) {
    return {{"kind", timer.kind}, {"phase", timer.phase}, {"round", timer.round},  {"end", timer.end},
            {"left", timer.left}, {"total", timer.total}, {"paused", timer.paused}};
}

nlohmann::json ring_json(const RingState& ring) {
    return {{"kind", ring.kind}, {"label", ring.label}, {"id", ring.id}, {"since", ring.since}};
}

nlohmann::json state_payload(const Runtime& rt) {
    nlohmann::json fs = nlohmann::json::array();
    // The set has no defined iteration order, so the fs entries come in no fixed order.
    for (const std::string& key : rt.fs) fs.push_back(key);
    return {
        {"t", "state"},
        {"clocks", rt.clocks},
        {"saver", rt.saver},
        {"off", rt.off},
        {"fs", std::move(fs)},
        {"timer", rt.timer ? timer_json(*rt.timer) : nlohmann::json(nullptr)},
        {"ringing", rt.ringing ? ring_json(*rt.ringing) : nlohmann::json(nullptr)},
        {"update", rt.update ? nlohmann::json(*rt.update) : nlohmann::json(nullptr)},
    };
}

void emit_desk(platform::Bridge& bridge, const nlohmann::json& payload) {
    bridge.emit("desk", payload);
}

void emit_state(App& app, platform::Bridge& bridge, const std::function<void()>& push_face) {
    nlohmann::json payload = with_lock(app.rt, [](const Runtime& rt) { return state_payload(rt); });
    emit_desk(bridge, payload);
    // An empty push_face is skipped, so a caller with no face to update can pass none.
    if (push_face) push_face();
}

}  // namespace vt
