#pragma once
// The GTK main loop and a GThreadPool for blocking work.

#include <glib.h>

#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/loop.h"

namespace vt::platform::gtk {

class GtkLoop final : public Loop {
public:
    GtkLoop();  // call on the main thread, after gtk_init_check
    ~GtkLoop() override;

    int run() override;
    void post(Task task) override;
    bool is_main_thread() const override;
    void run_in_pool(Task task) override;
    void request_exit(std::optional<int> code) override;
    void set_exit_hook(ExitHook hook) override;
    void on_exit(std::function<void(int code)> handler) override;

private:
    void exit_on_main(std::optional<int> code);

    std::thread::id main_thread_;
    GThreadPool* pool_ = nullptr;
    ExitHook exit_hook_;
    std::vector<std::function<void(int)>> exit_handlers_;
    std::optional<int> exit_code_;
    bool running_ = false;
};

}  // namespace vt::platform::gtk
