#include "shell/run.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "bundle/app_context.h"
#include "bundle/serve.h"
#include "bundle/version.h"
#include "feeds/face_sight.h"
#include "platform/desktop.h"
#include "platform/end_request.h"
#include "platform/locale.h"
#include "platform/sight.h"
#include "platform/single_instance.h"
#include "platform/utf8.h"
#include "platform/window_manager.h"
#include "shell/account_tasks.h"
#include "shell/commands.h"
#include "shell/faces.h"
#include "shell/feed_parts.h"
#include "shell/lifecycle.h"
#include "shell/server_args.h"
#include "shell/shortcuts.h"
#include "shell/texts.h"
#include "shell/updater_args.h"
#include "state/config_dir.h"
#include "update/install_locks.h"
#include "update/program_trial.h"

namespace vt::shell {

namespace {

// Ends a start that cannot go on, in the language the settings choose or, before they are read (no
// choice), in the system's.
[[noreturn]] void fail_start(std::string_view cause, std::string_view general_lang = "") {
    platform::fatal(start_failure(ui_lang(general_lang), cause));
}

// The application context is built on a thread of its own with an 8 MiB stack.
bundle::AppContext build_context() {
    struct Job {
        bundle::AppContext context;
    } job;
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
        pthread_create(
            &thread, &attr,
            [](void* data) -> void* {
                static_cast<Job*>(data)->context = bundle::build_app_context();
                return nullptr;
            },
            &job) != 0) {
        platform::fatal("unable to create thread with 8MiB stack");
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return job.context;
}

// The tray picture: the product mark at 64 px, or the nearest size there is.
std::string tray_png(const bundle::AppContext& context) {
    std::string png;
    for (const bundle::WindowIcon& icon : context.config.window_icons) {
        if (png.empty() || icon.size <= 64) png = std::string(icon.png);
    }
    return png;
}

std::string running_program(const std::vector<std::string>& args) {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self.string();
    return args.empty() ? "vellumtide" : args.front();
}

// What starts this program again: for an installed one, the link to the version in use, so start
// at login and a restart after an update reach the new version.
std::string program_path(const std::optional<update::InstalledProgram>& installed,
                         const std::vector<std::string>& args) {
    return installed ? update::launch_path(*installed).string() : running_program(args);
}

platform::SchemeResponse serve_page(const platform::SchemeRequest& request) {
    bundle::ServeResponse served = bundle::serve(request.path, request.origin);
    return {served.status, served.content_type, served.headers, std::move(served.body)};
}

// A variable meant for this program alone, removed so that what it starts does not see it.
std::string take_variable(const char* name) {
    const char* value = std::getenv(name);
    const std::string taken = value ? value : "";
    ::unsetenv(name);
    return taken;
}

// The kernel's file trees: tests point these at fixtures.
std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// A write past the file size limit (RLIMIT_FSIZE, which `ulimit -f` sets) raises SIGXFSZ, whose default
// ends the program on the spot. Caught and dropped, the write fails with EFBIG like any write error,
// which the download and the unpack report. A handler rather than SIG_IGN, which would pass on to the
// programs this one starts.
void survive_writes_past_the_file_size_limit() {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXFSZ, &action, nullptr);
}

// A new version (one an update started, not yet in use) that came up, or whose start the end of the
// session cut short, did not fail by itself: without its mark, the next start of the version it
// replaces keeps it.
void keep_this_version(const std::optional<update::InstalledProgram>& installed) {
    if (installed) update::clear_hand_over_mark(*installed);
}

bool is_new_version(const std::optional<update::InstalledProgram>& installed) {
    return installed && !installed->replaces.empty();
}

// A new version that finds no display was handed over to as the session ended: it ends as the end of
// the session does (the settings were saved before the hand-over), and stays for the next start.
[[noreturn]] void end_with_the_session(const update::InstalledProgram& installed) {
    update::clear_hand_over_mark(installed);
    std::fprintf(stderr,
                 "vellumtide: the display has gone before version %s came up; ending as at the end "
                 "of the session\n",
                 installed.running.c_str());
    std::fflush(nullptr);
    _exit(0);
}

// Whether the session goes on (no end request, the display still there); from then on a loss of the display
// waits for the hand-over's exec.
bool hold_the_session_for_a_hand_over() {
    if (!platform::hold_display_loss()) return false;
    if (!platform::end_was_requested() && !platform::display_has_gone()) return true;
    platform::let_display_loss_through();
    return false;
}

}  // namespace

int run(int argc, char** argv) {
    // Before anything else: the updater tries a new version this way, without a display, and nothing
    // here may touch the running program's lock or settings.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::printf("%s\n", update::version_line(bundle::to_string(bundle::version())).c_str());
        return 0;
    }
    survive_writes_past_the_file_size_limit();
    // What a program that started this one as its update left open lasts while this one runs, no longer.
    update::keep_inherited_descriptors_to_this_program();
    const std::string replaces = take_variable(update::kReplacesVariable);
    // As the system gave them, for starting again; every rule and the hand-over read them as valid
    // UTF-8 (a Latin-1 file name becomes text with U+FFFD where its bytes were).
    const std::vector<std::string> given(argv, argv + argc);
    std::vector<std::string> args;
    for (const std::string& arg : given) args.push_back(platform::to_valid_utf8(arg));
    auto server = product_server_from_args(args);
    if (auto* refusal = std::get_if<std::string>(&server)) fail_start(*refusal);
    bundle::AppContext context = build_context();
    auto updater = updater_settings_from_args(context.config.updater, args);
    if (auto* refusal = std::get_if<std::string>(&updater)) fail_start(*refusal);
    const std::optional<update::InstalledProgram> installed =
        update::installed_program_of(running_program(args), replaces);
    // No installation removes the folder this program runs from.
    const std::optional<update::VersionHold> hold =
        installed ? update::VersionHold::take(installed->root / installed->running) : std::nullopt;
    if (installed && !hold)
        std::fprintf(stderr,
                     "The folder of version %s is locked by another process; running without a hold on it\n",
                     installed->running.c_str());
    // The display going away before the program is up ends it with nothing to save yet.
    platform::on_display_lost([&installed] { keep_this_version(installed); });
    const std::string program = program_path(installed, args);
    platform::InstanceClaim claim = platform::claim_single_instance(APP_IDENTIFIER, args);
    if (!claim.note.empty()) std::fprintf(stderr, "%s\n", claim.note.c_str());
    // A launch that came in the hand-over runs the version in use and takes the arguments.
    if (!claim.primary) {
        keep_this_version(installed);
        return 0;
    }

    platform::DesktopOptions options;
    options.app_id = context.config.identifier;
    options.serve = serve_page;
    for (const bundle::WindowIcon& icon : context.config.window_icons)
        options.window_icons.emplace_back(icon.png);
    options.automation = std::find(args.begin(), args.end(), "--automation") != args.end();
    const bundle::Version& version = bundle::version();
    options.version = {version.major, version.minor, version.patch};
    options.language = platform::engine_language(platform::preferred_ui_languages());
    std::unique_ptr<platform::Desktop> desktop = platform::start_gtk_desktop(options);
    if (!desktop && is_new_version(installed)) end_with_the_session(*installed);
    if (!desktop) fail_start("no_display");

    std::unique_ptr<platform::Monitors> monitors = platform::make_gdk_monitors();
    std::unique_ptr<platform::Tray> tray = platform::make_status_notifier_tray();
    std::unique_ptr<platform::Shortcuts> shortcuts = platform::make_x11_shortcuts();
    std::unique_ptr<platform::Autostart> autostart =
        platform::make_xdg_autostart(std::string(APP_IDENTIFIER) + ".desktop", program);
    std::unique_ptr<platform::Notifier> notifier =
        platform::make_libnotify_notifier(context.config.product_name, context.config.identifier);

    std::unique_ptr<platform::Idle> idle = platform::make_session_idle();
    std::unique_ptr<platform::IdleInhibits> idle_inhibits =
        platform::make_session_idle_inhibits(context.config.product_name);
    std::unique_ptr<platform::KeepAwake> keep_awake = platform::make_keep_awake(context.config.product_name);
    std::unique_ptr<platform::FullscreenScan> scan = platform::make_x11_fullscreen_scan();
    std::unique_ptr<platform::Metrics> metrics =
        platform::make_proc_metrics(env_or("VT_PROC_ROOT", "/proc"), env_or("VT_SYS_ROOT", "/sys"));
    std::unique_ptr<platform::Media> media = platform::make_mpris_media();

    std::unique_ptr<platform::WindowManager> window_manager = platform::make_x11_window_manager();
    std::unique_ptr<platform::SightWatch> sight = platform::make_x11_sight_watch();
    ProgramFaceWindows faces(desktop->windows(), *monitors, desktop->bridge(), *window_manager, *sight);
    FeedTimers timers;
    ServerAccountTasks account_tasks(
        std::get<account::ProductServer>(server),
        ProgramUpdates(std::get<update::UpdaterSettings>(updater), installed, given,
                       {hold_the_session_for_a_hand_over, platform::let_display_loss_through}));
    FeedThreads background({*idle, *idle_inhibits, *keep_awake, *scan, *metrics, *media});
    Shell shell{nullptr,
                {desktop->loop(), desktop->windows(), desktop->bridge(), *monitors, *tray, *shortcuts,
                 *autostart, *notifier},
                {faces, timers, account_tasks, background}};
    faces.attach(shell);
    timers.attach(shell);
    background.attach(shell);
    account_tasks.attach(shell);

    platform::Loop& loop = desktop->loop();
    feeds::FaceSight face_sight(desktop->windows(), *window_manager);
    sight->start([&face_sight, &shell](const platform::DesktopSight& now) {
        platform::run_guarded("following which faces can be seen", [&] {
            if (face_sight.follow(now)) shell.parts.background.notice_sight_change();
        });
    });
    shortcuts->set_handler([&shell](auto id, auto state) { on_shortcut(shell, id, state); });
    desktop->bridge().set_command_handler([&shell](const platform::CommandCall& call, platform::Reply reply) {
        invoke_handler(shell, call, reply);
    });
    loop.set_exit_hook([&shell](std::optional<int> code) { return allow_exit(shell, code); });
    loop.on_exit([&shell](int) { on_program_exit(shell); });
    // The end of the session (SIGTERM, SIGHUP) and Ctrl-C end the program as Quit does: the exit
    // handlers save the settings, and the code is 0. One that came during the start ends it before setup.
    bool ending = false;
    platform::on_end_request([&loop, &ending] {
        ending = true;
        loop.request_exit(0);
    });
    loop.post([&shell, &args, &ending, &installed, png = tray_png(context)] {
        if (ending) return;
        if (!setup(shell, args, png))
            fail_start("no_tray",
                       with_lock(shell.app->settings, [](const Settings& s) { return s.general.lang; }));
        // The display going away ends the session too: from here on there are settings to save.
        platform::on_display_lost([&shell, &installed] {
            keep_this_version(installed);
            on_display_lost(shell);
        });
    });
    // Launches that came while this one started wait in the queue; they are heard only now, so
    // their hand-over runs after setup has made the state.
    if (claim.instance) {
        claim.instance->listen(
            [&shell](std::vector<std::string> other) { on_second_instance(shell, other); });
    }

    int code = loop.run();
    claim.instance.reset();
    // Quit, or the end of the session: a new version not yet in use did not fail.
    keep_this_version(installed);
    // The background threads are never joined: end here rather than unwind under them.
    std::fflush(nullptr);
    _exit(code);
}

}  // namespace vt::shell
