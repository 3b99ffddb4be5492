#pragma once
// An App in a folder of its own beside a stand-in product server.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "stand_in.h"
#include "state/app.h"

namespace vt::account::testing {

struct AccountFixture {
    explicit AccountFixture(Account account = {}, Settings settings = {})
        : dir(std::filesystem::temp_directory_path() / ("vt-account-test-" + std::to_string(::getpid()))),
          app(make_app(dir, std::move(settings), std::move(account))) {}
    ~AccountFixture() { std::filesystem::remove_all(dir); }

    Account account() {
        return with_lock(app->account, [](const Account& a) { return a; });
    }
    Settings settings() {
        return with_lock(app->settings, [](const Settings& s) { return s; });
    }

    // A file in the configuration folder; "" when it is missing.
    std::string file(const std::string& name) const {
        std::ifstream in(dir / name);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir;
    AppHandle app;
    StandInServer stand_in;
    ProductServer server = stand_in.server();
};

}  // namespace vt::account::testing
