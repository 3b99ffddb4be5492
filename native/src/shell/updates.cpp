#include "shell/updates.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/loop.h"
#include "shell/effects.h"
#include "shell/texts.h"
#include "shell/tray.h"
#include "state/files.h"
#include "update/temp_folder.h"
#include "update/version_order.h"

extern char** environ;

namespace vt::shell {
namespace {

constexpr auto kFirstCheckDelay = std::chrono::seconds(10);
constexpr auto kCheckInterval = std::chrono::hours(6);

void announce_version(Shell& shell, const std::string& version) {
    const std::string lang =
        with_lock(shell.app->settings, [](const Settings& s) { return ui_lang(s.general.lang); });
    notify(shell, "Vellumtide", fill(tr(lang, "update_ready"), "{v}", version));
}

bool ranks_above(const std::string& found, const std::optional<std::string>& failed) {
    const std::optional<bundle::Version> failed_version =
        failed ? update::parse_version(*failed) : std::nullopt;
    const std::optional<bundle::Version> found_version = update::parse_version(found);
    return !failed_version || !found_version || update::is_newer(*found_version, *failed_version);
}

// Whether `found` ranks above the version that was last installed and never came up: one that did not
// start is not announced again until a newer one is published, also after a restart (as update.json
// keeps it) and in the start that removed it, also when update.json could not keep it. The tray still
// offers it.
bool ranks_above_the_one_that_never_came_up(Shell& shell, const std::string& found) {
    const std::optional<std::string> removed_now =
        with_lock(shell.app->rt, [](const Runtime& rt) { return rt.never_came_up; });
    return ranks_above(found, read_version_that_never_came_up(shell.app->dir)) &&
           ranks_above(found, removed_now);
}

// This program's environment, with the version the new one replaces.
std::vector<std::string> environment_replacing(const std::string& running) {
    const std::string name = std::string(update::kReplacesVariable) + "=";
    std::vector<std::string> environment;
    for (char** entry = environ; entry && *entry; ++entry)
        if (!std::string_view(*entry).starts_with(name)) environment.emplace_back(*entry);
    environment.push_back(name + running);
    return environment;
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
    if (announce && found && found != previous && ranks_above_the_one_that_never_came_up(*shell_, *found))
        announce_version(*shell_, *found);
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
    account::Result<update::PlacedVersion> placed = put_in_place(*release);
    if (account::failed(placed)) return account::failure_text(placed);
    return start_new_version(std::move(std::get<update::PlacedVersion>(placed)), release->version_text);
}

// Executes the new version's program from its own folder with the same arguments in this process, from
// here rather than after the main loop, so that a failure leaves this program running with the command
// still waiting for its answer. "current" keeps naming this version until the new program is up and puts
// itself in use (update::put_in_use): one that crashes or ends before that leaves this version for the
// next start. The single-instance lock and socket close with the old image and the new one claims them
// afresh; the hold on the new version's folder passes to it.
std::string ProgramUpdates::start_new_version(update::PlacedVersion placed, const std::string& version) {
    const std::optional<std::string> failed =
        platform::call_main_for([&] { return hand_over(placed, version); });
    // A program whose session is ending (its display gone, an end request) ends as the session does; the
    // version put in place stays unmarked, to be offered again at the next start.
    if (!failed)
        return "the new version is not started: the session is ending; version " + installed_->running +
               " stays in use";
    return gave_up_starting(std::move(placed), version, *failed);
}

// The hand-over itself, on the main thread: the end signals are blocked on every thread and only the main
// loop takes them, so one sent between the mark and the exec stays pending for the new image, which ends
// as the session does; and the display's loss waits for the exec. When the first thread executes, the
// process never shows a moment without its descriptors (and the hold) to another program looking at it,
// as it does while any other thread executes. Returns only when nothing was started: none when the
// session is ending, else why the new version cannot start.
std::optional<std::string> ProgramUpdates::hand_over(update::PlacedVersion& placed, const std::string& version) {
    save_at_the_end(*shell_);
    if (!guard_.hold()) return std::nullopt;
    // Without the mark, a version that never comes up is not removed at the next start.
    std::optional<std::string> failed = update::mark_handed_over(*installed_, version);
    if (!failed) {
        const std::string program = update::program_in(placed.folder).string();
        std::vector<char*> argv;
        for (std::string& arg : args_) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = environment_replacing(installed_->running);
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::fflush(nullptr);
        placed.hold.keep_across_exec();
        ::execve(program.c_str(), argv.data(), envp.data());
        failed = "the new version cannot start: " + program + ": " + std::strerror(errno);
    }
    guard_.let_go();
    return failed;
}

// The new version was not started: it is not kept unless another program of the install runs it.
std::string ProgramUpdates::gave_up_starting(update::PlacedVersion placed, const std::string& version,
                                             const std::string& cause) {
    placed.hold.let_go();
    update::remove_version_unless_in_use(*installed_, version);
    const std::string why = cause + "; version " + installed_->running + " stays in use";
    std::fprintf(stderr, "Vellumtide: %s\n", why.c_str());
    return why;
}

// Downloads into a private folder of its own, verifies, and unpacks beside the running version. The
// download's folder is gone before the program ends.
account::Result<update::PlacedVersion> ProgramUpdates::put_in_place(const update::Release& release) {
    remove_install_leftovers();
    std::optional<update::TempFolder> folder =
        update::TempFolder::make(update::download_parent(), update::kDownloadPrefix);
    if (!folder) return account::Failure{"the update cannot be downloaded: no private temporary folder"};
    account::Result<std::filesystem::path> archive =
        update::download_verified(settings_, release, folder->path());
    if (account::failed(archive)) return std::get<account::Failure>(archive);
    return update::unpack_release(*installed_, std::get<std::filesystem::path>(archive),
                                  release.version_text);
}

// A new version puts itself in use; the version in use removes those that never came up. A new version
// that is up is never one that could not start: its mark goes even when "current" cannot be switched yet.
void ProgramUpdates::come_up() {
    if (!installed_) return;
    if (std::optional<std::string> failed = update::put_in_use(*installed_))
        std::fprintf(stderr, "Vellumtide: %s\n", failed->c_str());
    // Recorded before the folder goes: a program ended in between leaves the version to be removed again,
    // never one removed and announced.
    const auto record = [this](const std::string& version) {
        if (!ranks_above_the_one_that_never_came_up(*shell_, version)) return;
        with_lock(shell_->app->rt, [&version](Runtime& rt) { rt.never_came_up = version; });
        save_version_that_never_came_up(shell_->app->dir, version);
    };
    for (const std::string& version : update::remove_versions_that_never_came_up(*installed_, record)) {
        std::fprintf(stderr,
                     "Vellumtide: version %s was installed but did not start; it was removed and "
                     "version %s stays in use\n",
                     version.c_str(), installed_->running.c_str());
        const std::string lang =
            with_lock(shell_->app->settings, [](const Settings& s) { return ui_lang(s.general.lang); });
        notify(*shell_, "Vellumtide", fill(tr(lang, "update_failed"), "{v}", version));
    }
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
            come_up();
            remove_install_leftovers();
            std::this_thread::sleep_for(kFirstCheckDelay);
            for (;;) {
                // A new version that could not be put in use as it came up (the install lock held
                // elsewhere) tries again before each check.
                if (installed_ && !installed_->replaces.empty()) come_up();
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
