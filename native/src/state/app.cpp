/*
 * Builds the shared App, moving in the folder, settings and account, then seeding the runtime's
 * clocks flag.
 */
#include "state/app.h"

namespace vt {

App::App(std::filesystem::path dir_, Settings settings_, Account account_)
    : dir(std::move(dir_)), settings(std::move(settings_)), account(std::move(account_)) {}

AppHandle make_app(std::filesystem::path dir, Settings settings, Account account) {
    // Read before settings is moved into the App on the next line.
    const bool clocks = settings.layout.on_start;
    auto app = std::make_shared<App>(std::move(dir), std::move(settings), std::move(account));
    app->rt.with_lock([clocks](Runtime& rt) { rt.clocks = clocks; });
    return app;
}

}  // namespace vt
