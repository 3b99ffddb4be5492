#pragma once
// Stand-ins for the parts of the program that later work provides: the server and updater. Each does
// the least that keeps the rest of the program sound.

#include "shell/services.h"

namespace vt::shell {

// No product server or update service yet: nobody can sign in and no update is ever found.
class PendingAccountTasks final : public AccountTasks {
public:
    TaskResult auth_send(const std::string&) override;
    TaskResult auth_verify(const std::string&, const std::string&, bool) override;
    TaskResult auth_nick(const std::string&) override;
    TaskResult auth_logout() override { return nlohmann::json(nullptr); }
    TaskResult my_designs() override { return std::string("login_required"); }
    TaskResult sync_push() override { return std::string("login_required"); }
    TaskResult sync_pull() override { return std::string("login_required"); }
    TaskResult update_check() override { return nlohmann::json(nullptr); }
    TaskResult update_install() override { return nlohmann::json(nullptr); }
    void install_update() override {}
    void start_update_loop() override {}
};

}  // namespace vt::shell
