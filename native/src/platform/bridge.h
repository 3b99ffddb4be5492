#pragma once
// Commands from the pages and events to them.
//
// Every page call, VTN.invoke(name, args), reaches one handler on the main thread with the label of the
// window whose webview sent it. The handler answers through the Reply: at once, or later from any thread
// (a task command resolves from the worker pool; the answer is carried to the main thread).

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace vt::platform {

struct CommandCall {
    std::string name;
    nlohmann::json args;  // an object; {} when the page gave none
    std::string label;    // the calling window, taken from the webview that sent the message
};

// The answer to one call. Copies share one answer: the first resolve/reject wins, later ones are ignored,
// and a call whose last copy goes away unanswered is rejected so the page's promise never hangs.
class Reply {
public:
    struct Outcome {
        bool ok = true;
        nlohmann::json value;  // the result, or the error text as a JSON string
    };
    using Send = std::function<void(Outcome)>;

    explicit Reply(Send send);

    void resolve(nlohmann::json value) const;
    void reject(const std::string& text) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

using CommandHandler = std::function<void(const CommandCall& call, Reply reply)>;

class Bridge {
public:
    virtual ~Bridge() = default;

    virtual void set_command_handler(CommandHandler handler) = 0;
    // To every window. In a window the event reaches both VTN.listen and VTN.win.listen handlers of its
    // name, each called with {payload}.
    virtual void emit(const std::string& event, const nlohmann::json& payload) = 0;
    // To the window with that label only.
    virtual void emit_to(const std::string& label, const std::string& event,
                         const nlohmann::json& payload) = 0;
};

}  // namespace vt::platform
