#pragma once
// Stand-ins for the parts of the program that later work provides: the timers, the server and
// updater, and the background threads. Each does the least that keeps the rest of
// the program sound.

#include <atomic>

#include "shell/services.h"

namespace vt::shell {

// Starts and stops the timer record; nothing rings yet.
class PendingTimers final : public Timers {
public:
    void attach(Shell& shell) { shell_ = &shell; }
    void start_timer(const std::string& kind, std::optional<std::uint32_t> minutes) override;
    void stop_timer() override;

private:
    Shell* shell_ = nullptr;
};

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
};

// Of the ticker only its tooltip duty: the tray tooltip is refreshed at every new second.
class PendingBackground final : public Background {
public:
    void attach(Shell& shell) { shell_ = &shell; }
    void start() override;
    void release_keep_awake() override {}

private:
    Shell* shell_ = nullptr;
};

}  // namespace vt::shell
