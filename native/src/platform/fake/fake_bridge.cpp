/*
 * Bodies of the fake bridge, launcher and desktop. The bridge records emitted events under a mutex
 * and lets a test call the command handler as a page would. The launcher records each URL it
 * accepts. FakeDesktop makes its loop the current loop for its own lifetime.
 */
#include "platform/fake/fake_desktop.h"

namespace vt::platform::fake {

void FakeBridge::set_command_handler(CommandHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FakeBridge::emit(const std::string& event, const nlohmann::json& payload) {
    std::lock_guard lock(mutex_);
    // An empty target marks an event sent to every window.
    events_.push_back({"", event, payload});
}

void FakeBridge::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) {
    std::lock_guard lock(mutex_);
    events_.push_back({label, event, payload});
}

std::shared_ptr<std::optional<Reply::Outcome>> FakeBridge::invoke(const std::string& name,
                                                                  nlohmann::json args,
                                                                  const std::string& label) {
    // The outcome is shared with the reply's send function. It stays empty until an answer comes,
    // which may be after invoke returns, once the test runs the loop's queues.
    auto outcome = std::make_shared<std::optional<Reply::Outcome>>();
    CommandHandler handler;
    {
        std::lock_guard lock(mutex_);
        // The handler is copied under the lock and called without it: a handler that emits through
        // this bridge would otherwise lock the non-recursive mutex_ a second time.
        handler = handler_;
    }
    Reply reply([outcome](Reply::Outcome o) { *outcome = std::move(o); });
    if (!handler) {
        reply.reject("no command handler");
        return outcome;
    }
    handler(CommandCall{name, std::move(args), label}, reply);
    return outcome;
}

std::vector<EmittedEvent> FakeBridge::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

void FakeBridge::clear_events() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

bool FakeLauncher::open_url(const std::string& url) {
    // A URL that is_openable_url refuses is not recorded and reports failure.
    if (!is_openable_url(url)) return false;
    std::lock_guard lock(mutex_);
    opened_.push_back(url);
    return true;
}

std::vector<std::string> FakeLauncher::opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
}

FakeDesktop::FakeDesktop() {
    set_current_loop(&loop_);
}

FakeDesktop::~FakeDesktop() {
    // The current loop is cleared so nothing keeps pointing at loop_ once it is destroyed.
    set_current_loop(nullptr);
}

}  // namespace vt::platform::fake
