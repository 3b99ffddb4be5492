#pragma once
// The page bridge: the VTN scripts and the native message handler of each view, commands to the one
// handler, window and link operations of the pages, and events to the views.

#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <string>

#include "platform/bridge.h"
#include "platform/launcher.h"

namespace vt::platform::gtk {

// Runs a VTN.win operation ("minimize", "toggleMaximize", "close", "startDragging") on a window; false
// when the window is gone or the operation is unknown.
using WindowOperation = std::function<bool(const std::string& label, const std::string& op)>;

class PageBridge final : public Bridge {
public:
    PageBridge(Launcher& launcher, WindowOperation window_operation);

    void set_command_handler(CommandHandler handler) override;
    void emit(const std::string& event, const nlohmann::json& payload) override;
    void emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) override;

    // A content manager with the VTN scripts whose messages are taken as coming from window `label`.
    // Each view gets its own, so a message names its view by the manager it arrives on.
    WebKitUserContentManager* new_content_manager(const std::string& label);
    void add_view(const std::string& label, WebKitWebView* view);
    void remove_view(const std::string& label);

    // Main thread: one message from the relay of the view of `label`.
    void handle_message(const std::string& label, const nlohmann::json& message, Reply reply);

private:
    void emit_on_main(const std::string* label, const std::string& event, const nlohmann::json& payload);

    Launcher& launcher_;
    WindowOperation window_operation_;
    CommandHandler handler_;
    std::map<std::string, WebKitWebView*> views_;
};

}  // namespace vt::platform::gtk
