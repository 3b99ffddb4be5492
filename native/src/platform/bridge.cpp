/*
 * Copies of a Reply share one State through shared_ptr. The atomic exchange lets only the first
 * answer reach `send`. The State's destructor, which runs once the last copy is gone, sends a "no
 * reply" rejection if nothing answered.
 */
#include "platform/bridge.h"

#include <atomic>

namespace vt::platform {

struct Reply::State {
    Send send;
    std::atomic<bool> answered{false};

    void answer(Outcome outcome) {
        if (answered.exchange(true)) return;
        send(std::move(outcome));
    }
    ~State() {
        if (!answered.load()) send({false, "no reply"});
    }
};

Reply::Reply(Send send) : state_(std::make_shared<State>()) {
    state_->send = std::move(send);
}

void Reply::resolve(nlohmann::json value) const {
    state_->answer({true, std::move(value)});
}

void Reply::reject(const std::string& text) const {
    state_->answer({false, text});
}

bool Reply::answered() const {
    return state_->answered.load();
}

}  // namespace vt::platform
