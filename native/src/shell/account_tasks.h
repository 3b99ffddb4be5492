/*
 * Binds the server-backed account commands to the AccountTasks interface and forwards the update
 * commands to a ProgramUpdates it owns. attach must run before any server command, because each of
 * them reads the shell through shell_, which starts out null.
 */
#pragma once
// The server commands of the pages, on the product-server client.

#include "account/product_server.h"
#include "shell/services.h"
#include "shell/updates.h"

namespace vt::shell {

class ServerAccountTasks final : public AccountTasks {
public:
    ServerAccountTasks(account::ProductServer server, ProgramUpdates updates)
        : server_(std::move(server)), updates_(std::move(updates)) {}
    void attach(Shell& shell) {
        shell_ = &shell;
        updates_.attach(shell);
    }

    TaskResult auth_send(const std::string& email) override;
    TaskResult auth_verify(const std::string& email, const std::string& code, bool agree) override;
    TaskResult auth_nick(const std::string& nick) override;
    TaskResult auth_logout() override;
    TaskResult my_designs() override;
    TaskResult sync_push() override;
    TaskResult sync_pull() override;
    TaskResult update_check() override { return updates_.update_check(); }
    TaskResult update_install() override { return updates_.update_install(); }
    // Drops the result, for callers such as the "update" action, which start the install with no
    // page waiting for an answer.
    void install_update() override { (void)updates_.update_install(); }
    void start_update_loop() override { updates_.start_update_loop(); }
    void auto_sync_thread() override;

private:
    Shell* shell_ = nullptr;
    account::ProductServer server_;
    ProgramUpdates updates_;
};

}  // namespace vt::shell
