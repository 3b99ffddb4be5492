/*
 * Dispatches each page call by name. Quick commands run at once through quick_commands, account
 * and update commands run on the loop's pool through task_commands, and unknown names are
 * rejected. Each body reads its arguments via CommandArgs and checks failed() before dereferencing
 * them. It returns a TaskResult, which answer turns into a resolve or a reject. guarded wraps
 * every body, so a thrown std::exception rejects that call alone.
 */
#include "shell/commands.h"

#include <functional>
#include <string_view>

#include "shell/actions.h"
#include "shell/apply.h"
#include "shell/command_args.h"
#include "shell/effects.h"
#include "shell/snapshot.h"
#include "shell/texts.h"
#include "wins/face_url.h"
#include "wins/identify.h"

namespace vt::shell {

namespace {

using platform::CommandCall;
using platform::Reply;
using Json = nlohmann::json;

// A body reads its arguments through `args` and gives its value or error text; when an argument
// failed, that argument's error is the answer.
using Body = std::function<TaskResult(Shell&, const CommandCall&, CommandArgs&)>;
using TaskBody = std::function<TaskResult(AccountTasks&, CommandArgs&)>;

// Both arguments are read before failed() is checked, so the first bad one is reported. A minute
// count with "timer" or "pomo" starts that timer directly. Every other case, including "timer"
// without min, goes to act, and act's false becomes kSettingsTooLarge.
TaskResult act_command(Shell& shell, const CommandCall&, CommandArgs& args) {
    std::optional<std::string> name = args.text("name");
    std::optional<std::optional<std::uint32_t>> minutes = args.optional_u32("min");
    if (args.failed()) return args.error();
    // *minutes is the inner optional; it is true only when a number was given.
    if (*minutes && (*name == "timer" || *name == "pomo")) {
        shell.parts.timers.start_timer(*name, *minutes);
    } else if (!act(shell, *name)) {
        return std::string(kSettingsTooLarge);
    }
    return Json(nullptr);
}

TaskResult face_path_command(Shell& shell, const CommandCall&, CommandArgs& args) {
    std::optional<Look> look = args.look("look");
    std::optional<std::string> role = args.text("role");
    if (args.failed()) return args.error();
    // Only the UI language, passed through ui_lang, is taken from the settings for the face URL.
    std::string lang =
        with_lock(shell.app->settings, [](const Settings& s) { return ui_lang(s.general.lang); });
    return Json(wins::face_url(*look, *role, lang));
}

TaskResult set_settings_command(Shell& shell, const CommandCall&, CommandArgs& args) {
    std::optional<Settings> settings = args.settings("settings");
    if (args.failed()) return args.error();
    return apply_new_settings(shell, std::move(*settings));
}

// Built once, on first use, as a function-local static. The keys are string literals, so the
// string_view keys stay valid for the whole run.
const std::unordered_map<std::string_view, Body>& quick_commands() {
    static const std::unordered_map<std::string_view, Body> commands{
        {"act", act_command},
        {"get_all",
         [](Shell& shell, const CommandCall&, CommandArgs&) -> TaskResult { return get_all(shell); }},
        {"identify",
         [](Shell& shell, const CommandCall&, CommandArgs&) -> TaskResult {
             platform::Windows& windows = shell.os.windows;
             // Each overlay that identify shows is handed, with its window label, to
             // start_ident_closer.
             wins::identify(windows, shell.os.monitors,
                            [&windows](const std::string& label, std::shared_ptr<wins::OverlayShown> shown) {
                                wins::start_ident_closer(windows, label, std::move(shown));
                            });
             return Json(nullptr);
         }},
        {"face_path", face_path_command},
        {"face_hello",
         [](Shell& shell, const CommandCall& call, CommandArgs&) -> TaskResult {
             // face_hello needs the calling window's label. An empty label means the call did not
             // come from a webview window.
             if (call.label.empty()) return std::string("current webview is not a WebviewWindow");
             // Marking before the answer lets show_main_window_after_faces stop waiting once any
             // face page has loaded; later marks do nothing.
             shell.first_face.mark();
             return face_hello(shell, call.label);
         }},
        {"set_settings", set_settings_command},
    };
    return commands;
}

// A failed argument read is the answer in place of the body's.
TaskResult unless_failed(CommandArgs& args, const std::function<TaskResult()>& body) {
    if (args.failed()) return args.error();
    return body();
}

// Each body reads all of its arguments first and only then calls the account task through
// unless_failed, so a missing email fails before *email is dereferenced.
const std::unordered_map<std::string_view, TaskBody>& task_commands() {
    static const std::unordered_map<std::string_view, TaskBody> commands{
        {"auth_send",
         [](AccountTasks& tasks, CommandArgs& args) {
             auto email = args.text("email");
             return unless_failed(args, [&] { return tasks.auth_send(*email); });
         }},
        {"auth_verify",
         [](AccountTasks& tasks, CommandArgs& args) {
             auto email = args.text("email");
             auto code = args.text("code");
             auto agree = args.boolean("agree");
             return unless_failed(args, [&] { return tasks.auth_verify(*email, *code, *agree); });
         }},
        {"auth_nick",
         [](AccountTasks& tasks, CommandArgs& args) {
             auto nick = args.text("nick");
             return unless_failed(args, [&] { return tasks.auth_nick(*nick); });
         }},
        {"auth_logout", [](AccountTasks& tasks, CommandArgs&) { return tasks.auth_logout(); }},
        {"my_designs", [](AccountTasks& tasks, CommandArgs&) { return tasks.my_designs(); }},
        {"sync_push", [](AccountTasks& tasks, CommandArgs&) { return tasks.sync_push(); }},
        {"sync_pull", [](AccountTasks& tasks, CommandArgs&) { return tasks.sync_pull(); }},
        {"update_check", [](AccountTasks& tasks, CommandArgs&) { return tasks.update_check(); }},
        {"update_install", [](AccountTasks& tasks, CommandArgs&) { return tasks.update_install(); }},
    };
    return commands;
}

// A body that throws (a server reply of a shape nobody expected, say) fails its own call only.
TaskResult guarded(const std::string& name, const std::function<TaskResult()>& body) {
    // Only std::exception and types derived from it are caught; the reject text is "command NAME
    // failed: WHAT".
    try {
        return body();
    } catch (const std::exception& error) {
        return "command " + name + " failed: " + error.what();
    }
}

void answer(const Reply& reply, TaskResult result) {
    // A string alternative is always an error and rejects the call; anything else is taken as the
    // JSON to resolve with.
    if (auto* error = std::get_if<std::string>(&result)) {
        reply.reject(*error);
    } else {
        reply.resolve(std::move(std::get<Json>(result)));
    }
}

}  // namespace

void invoke_handler(Shell& shell, const CommandCall& call, Reply reply) {
    if (auto quick = quick_commands().find(call.name); quick != quick_commands().end()) {
        // CommandArgs is built inside guarded, so a throw while reading arguments is caught as
        // well.
        answer(reply, guarded(call.name, [&] {
                   CommandArgs args(call.name, call.args);
                   return quick->second(shell, call, args);
               }));
        return;
    }
    if (auto task = task_commands().find(call.name); task != task_commands().end()) {
        // The worker copies call, reply and the body because this function returns before the
        // worker runs. shell is captured by reference and must outlive the pool task.
        shell.os.loop.run_in_pool([&shell, call, reply, body = task->second] {
            answer(reply, guarded(call.name, [&] {
                       CommandArgs args(call.name, call.args);
                       return body(shell.parts.account, args);
                   }));
        });
        return;
    }
    reply.reject("Command " + call.name + " not found");
}

}  // namespace vt::shell
