#include "shell/updates.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/loop.h"
#include "shell/effects.h"
#include "shell/texts.h"
#include "shell/tray.h"
#include "state/files.h"
#include "update/temp_folder.h"

namespace vt::shell {
namespace {

constexpr auto kFirstCheckDelay = std::chrono::seconds(10);
constexpr auto kCheckInterval = std::chrono::hours(6);

void announce_version(Shell& shell, const std::string& version) {
    const std::string lang =
        with_lock(shell.app->settings, [](const Settings& s) { return ui_lang(s.general.lang); });
    notify(shell, "Vellumtide", fill(tr(lang, "update_ready"), "{v}", version));
}

}  // namespace

account::Result<std::optional<std::string>> ProgramUpdates::check_update(bool announce) {
    account::Result<std::optional<update::Release>> checked =
        update::check_for_release(settings_, bundle::version());
    if (account::failed(checked)) return std::get<account::Failure>(checked);
    const std::optional<update::Release>& release = std::get<std::optional<update::Release>>(checked);
    const std::optional<std::string> found =
        release ? std::optional<std::string>(release->version_text) : std::nullopt;

    const std::optional<std::string> previous =
        with_lock(shell_->app->rt, [](const Runtime& rt) { return rt.update; });
    with_lock(shell_->app->rt, [&found](Runtime& rt) { rt.update = found; });
    if (found && found != previous && announce) announce_version(*shell_, *found);
    refresh_tray_menu(*shell_);
    emit_state(*shell_);
    return found;
}

TaskResult ProgramUpdates::update_check() {
    account::Result<std::optional<std::string>> found = check_update(false);
    if (account::failed(found)) return account::failure_text(found);
    const std::optional<std::string>& version = std::get<std::optional<std::string>>(found);
    return version ? nlohmann::json(*version) : nlohmann::json(nullptr);
}

// The check at the start of an installation leaves the runtime block, the tray and the pages alone.
TaskResult ProgramUpdates::update_install() {
    account::Result<std::optional<update::Release>> checked =
        update::check_for_release(settings_, bundle::version());
    if (account::failed(checked)) return account::failure_text(checked);
    const std::optional<update::Release>& release = std::get<std::optional<update::Release>>(checked);
    if (!release) return nlohmann::json(nullptr);
    if (std::optional<std::string> why = update::why_updates_cannot_install(installed_)) return *why;
    emit_desk(*shell_, {{"t", "updating"}});
    if (std::optional<std::string> error = put_in_place(*release)) return *error;
    return start_new_version(release->version_text);
}

// Saves the settings and executes ROOT/current/bin/vellumtide with the same arguments in this
// process, from here rather than after the main loop, so that a failure leaves this program running
// with the command still waiting for its answer. The single-instance lock and socket close with the
// old image; the new one claims them afresh.
std::string ProgramUpdates::start_new_version(const std::string& version) {
    save_settings(*shell_->app);
    const std::string program = update::launch_path(*installed_).string();
    std::vector<char*> argv;
    for (std::string& arg : args_) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The new image keeps the signal mask of the thread that executes it; a worker's may block signals.
    sigset_t none;
    sigset_t before;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, &before);
    std::fflush(nullptr);
    ::execv(program.c_str(), argv.data());
    std::string why = "the new version cannot start: " + program + ": " + std::strerror(errno);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);

    if (std::optional<std::string> stuck = update::switch_current(*installed_, installed_->running)) {
        why += "; " + *stuck;
    } else {
        std::error_code ignored;  // not in use: an install it could not start is not kept
        std::filesystem::remove_all(installed_->root / version, ignored);
        why += "; version " + installed_->running + " is in use again";
    }
    std::fprintf(stderr, "Vellumtide: %s\n", why.c_str());
    return why;
}

// Downloads into a private folder of its own, verifies, unpacks beside the running version and
// switches the link. The download's folder is gone before the program ends.
std::optional<std::string> ProgramUpdates::put_in_place(const update::Release& release) {
    remove_install_leftovers();
    std::optional<update::TempFolder> folder =
        update::TempFolder::make(update::download_parent(), update::kDownloadPrefix);
    if (!folder) return std::string("the update cannot be downloaded: no private temporary folder");
    account::Result<std::filesystem::path> archive =
        update::download_verified(settings_, release, folder->path());
    if (account::failed(archive)) return account::failure_text(archive);
    account::Result<std::filesystem::path> unpacked =
        update::unpack_release(*installed_, std::get<std::filesystem::path>(archive), release.version_text);
    if (account::failed(unpacked)) return account::failure_text(unpacked);
    if (std::optional<std::string> failed = update::switch_current(*installed_, release.version_text)) {
        std::error_code error;
        std::filesystem::remove_all(std::get<std::filesystem::path>(unpacked), error);
        return failed;
    }
    return std::nullopt;
}

// What an installation that was killed, crashed or lost its power left: the download's folder, the
// half-unpacked tree and the fresh link of an unfinished switch. Those of an installation still under
// way (another program of this install, one per display) stay; so do the versions and "current".
void ProgramUpdates::remove_install_leftovers() {
    update::TempFolder::remove_abandoned(update::download_parent(), update::kDownloadPrefix);
    if (!installed_) return;
    update::TempFolder::remove_abandoned(installed_->root, update::kIncomingPrefix);
    update::remove_abandoned_switch_links(installed_->root);
}

void ProgramUpdates::start_update_loop() {
    try {
        std::thread([this] {
            remove_install_leftovers();
            std::this_thread::sleep_for(kFirstCheckDelay);
            for (;;) {
                const bool on =
                    with_lock(shell_->app->settings, [](const Settings& s) { return s.general.auto_update; });
                if (on) (void)check_update(true);
                std::this_thread::sleep_for(kCheckInterval);
            }
        }).detach();
    } catch (const std::system_error&) {
        platform::fatal("failed to spawn thread");
    }
}

}  // namespace vt::shell
