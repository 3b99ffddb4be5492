/*
 * Tests invoke_handler, which pages reach through the bridge with a command name, JSON arguments
 * and the calling window's label. The fixture wires the fake bridge to invoke_handler. call
 * invokes a command, runs the pool so task commands can answer, and returns what the page would
 * see. Tests cover exact error texts, how act tells minute counts from other actions, and failed
 * or refused saves. They also cover task commands answered from a worker, a throwing body,
 * face_path, get_all and face_hello.
 */
#include "shell/commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shell_fixture.h"
#include "state/files.h"

namespace vt::shell {
namespace {

using nlohmann::json;
using testing::ShellFixture;

struct CommandsTest : ::testing::Test {
    CommandsTest() {
        // Every page call goes straight to invoke_handler with the fixture's shell, so the outcome
        // is exactly what a page would get.
        f.desktop.bridge().set_command_handler(
            [this](const platform::CommandCall& call, platform::Reply reply) {
                invoke_handler(f.shell, call, reply);
            });
    }

    // The outcome the page sees, after any task has run.
    platform::Reply::Outcome call(const std::string& name, json args, const std::string& label = "main") {
        // invoke returns a handle to an optional outcome that stays empty until the command
        // replies, which for task commands happens only once pool work runs.
        auto outcome = f.desktop.fake_bridge().invoke(name, std::move(args), label);
        f.desktop.fake_loop().run_pool();
        // Missing answers fail the test, but a fallback outcome is still returned so the caller's
        // checks go on.
        EXPECT_TRUE(outcome->has_value()) << name;
        return outcome->value_or(platform::Reply::Outcome{false, "no answer"});
    }

    ShellFixture f;
};

TEST_F(CommandsTest, ErrorTextsReachThePageExactly) {
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    // Command names match exactly, so case and a trailing space both count. Argument errors name
    // the argument and command and then give a type or value reason. Floats are refused where
    // integers are expected, and so is any integer outside 0 to 4294967295 for u32. face_path
    // reads look before role, so a missing look is reported even when role has the wrong type.
    // my_designs while signed out fails with login_required.
    const std::vector<Case> cases = {
        {"Act", {{"name", "open"}}, "Command Act not found"},
        {"GET_ALL", json::object(), "Command GET_ALL not found"},
        {"get_all ", json::object(), "Command get_all  not found"},
        {"set_settings", json::object(),
         "invalid args `settings` for command `set_settings`: command set_settings missing required key "
         "settings"},
        {"set_settings",
         {{"settings", nullptr}},
         "invalid args `settings` for command `set_settings`: invalid type: null, expected struct Settings"},
        {"set_settings",
         {{"settings", {{"timers", {{"pomo_work", 25.0}}}}}},
         "invalid args `settings` for command `set_settings`: invalid type: floating point `25.0`, expected "
         "u32"},
        {"set_settings",
         {{"settings", {{"synced", 1.5}}}},
         "invalid args `settings` for command `set_settings`: invalid type: floating point `1.5`, expected "
         "i64"},
        {"act",
         {{"name", "timer"}, {"min", 2.5}},
         "invalid args `min` for command `act`: invalid type: floating point `2.5`, expected u32"},
        {"act",
         {{"name", "timer"}, {"min", -1}},
         "invalid args `min` for command `act`: invalid value: integer `-1`, expected u32"},
        {"act",
         {{"name", "timer"}, {"min", 4294967296}},
         "invalid args `min` for command `act`: invalid value: integer `4294967296`, expected u32"},
        {"act", {{"min", 5}}, "invalid args `name` for command `act`: command act missing required key name"},
        {"act",
         {{"name", 5}},
         "invalid args `name` for command `act`: invalid type: integer `5`, expected a string"},
        {"face_path",
         {{"look", json::object()}},
         "invalid args `role` for command `face_path`: command face_path missing required key role"},
        {"face_path",
         {{"role", 1}},
         "invalid args `look` for command `face_path`: command face_path missing required key look"},
        {"face_path",
         {{"look", {{"h24", "yes"}}}, {"role", "clock"}},
         "invalid args `look` for command `face_path`: invalid type: string \"yes\", expected a boolean"},
        {"auth_send", json::object(),
         "invalid args `email` for command `auth_send`: command auth_send missing required key email"},
        {"auth_verify",
         {{"email", "a@b.c"}, {"code", "123456"}, {"agree", "yes"}},
         "invalid args `agree` for command `auth_verify`: invalid type: string \"yes\", expected a boolean"},
        {"my_designs", json::object(), "login_required"},
    };
    for (const Case& c : cases) {
        platform::Reply::Outcome outcome = call(c.name, c.args);
        EXPECT_FALSE(outcome.ok) << c.name << " " << c.args.dump();
        // The page receives the error text itself as the value.
        EXPECT_EQ(outcome.value, json(c.error)) << c.name << " " << c.args.dump();
    }
    EXPECT_TRUE(f.journal.calls.empty()) << "no body may run after an argument failed";
    // A failing argument leaves the settings at their defaults.
    EXPECT_EQ(with_lock(f.shell.app->settings, [](const Settings& s) { return s; }), Settings{});
}

TEST_F(CommandsTest, ActSendsMinuteCountsToTheTimerAndEverythingElseToTheAction) {
    // A min of 0 is a valid count and is passed on, while a null min starts the timer without a
    // count. Extra keys are ignored, and an unknown name runs nothing.
    EXPECT_EQ(call("act", {{"name", "timer"}, {"min", 0}}).value, json(nullptr));
    call("act", {{"name", "pomo"}, {"min", 50}});
    call("act", {{"name", "timer"}, {"min", nullptr}});
    call("act", {{"name", "stop"}, {"x", 1}});
    call("act", {{"name", "nothing"}});
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"start_timer timer 0", "start_timer pomo 50",
                                                         "start_timer timer", "stop_timer"}));
    // A min beside any other action is ignored, and the action runs as usual.
    call("act", {{"name", "mini"}, {"min", 5}});
    EXPECT_TRUE(with_lock(f.shell.app->settings, [](const Settings& s) { return s.mini.on; }));
}

// A full disk, a read-only folder: the change is in force all the same, and the user learns why once.
TEST_F(CommandsTest, ASettingsChangeWhoseSaveFailsIsAppliedAndToldOnceWithTheCause) {
    // A file where the settings folder should be makes every save fail with "Not a directory".
    std::ofstream(f.dir) << "a file where the folder should be";
    // Starting from get_all's own settings means each change differs only in language and face.
    json settings = call("get_all", json::object()).value["settings"];
    settings["general"]["lang"] = "en";
    for (const char* face : {"nixie", "lcd"}) {
        settings["look"]["face"] = face;
        // Each change is reported ok and is in force although its save failed.
        EXPECT_TRUE(call("set_settings", {{"settings", settings}}).ok);
        EXPECT_EQ(with_lock(f.shell.app->settings, [](const Settings& s) { return s.look.face; }), face);
    }
    // Two failing saves bring a single notice that names the cause.
    EXPECT_EQ(f.notifier.shown, (std::vector<std::pair<std::string, std::string>>{
                                    {"Vellumtide", "Settings cannot be saved: Not a directory"}}));
}

// A change the settings' file could not hold is refused, not saved and lost at the next start: the
// page hears why, the user is told, and the settings in force and their file stay as they were.
TEST_F(CommandsTest, ASettingsChangePastTheFileBoundIsRefusedAndToldAndNothingChanges) {
    // A first valid change with a non-default timer_min fixes settings in force and on disk that
    // differ from the defaults.
    json settings = call("get_all", json::object()).value["settings"];
    settings["general"]["lang"] = "en";
    settings["timers"]["timer_min"] = 7;
    ASSERT_TRUE(call("set_settings", {{"settings", settings}}).ok);
    const Settings in_force = with_lock(f.shell.app->settings, [](const Settings& s) { return s; });
    // A label of kSettingsFileBound characters makes any settings holding it larger than the file
    // may hold.
    const std::string label(kSettingsFileBound, 'x');

    settings["alarms"] = json::array({{{"label", label}}});
    EXPECT_EQ(call("set_settings", {{"settings", settings}}).value, json("settings_too_large"));
    // Snoozing this ring would add an alarm carrying the oversized label, so the snooze is refused
    // too. The ring itself is still stopped.
    with_lock(f.shell.app->rt, [&](Runtime& rt) { rt.ringing = RingState{"alarm", label, 1, 0}; });
    EXPECT_EQ(call("act", {{"name", "snooze"}}).value, json("settings_too_large"));

    EXPECT_FALSE(with_lock(f.shell.app->rt, [](const Runtime& rt) { return rt.ringing.has_value(); }));
    EXPECT_EQ(with_lock(f.shell.app->settings, [](const Settings& s) { return s; }), in_force);
    // Neither refusal touched the settings in memory or their file.
    EXPECT_EQ(read_settings_file(f.dir), in_force);
    const std::pair<std::string, std::string> told{"Vellumtide",
                                                   "Settings cannot be saved: more than the file may hold"};
    // Each refusal is told, so the same notice appears twice.
    EXPECT_EQ(f.notifier.shown, (std::vector{told, told}));
}

TEST_F(CommandsTest, TaskCommandsReadTheirArgumentsAndAnswerFromAWorker) {
    auto outcome = f.desktop.fake_bridge().invoke(
        "auth_verify", {{"email", "a@b.c"}, {"code", "42"}, {"agree", true}}, "main");
    // The task's result arrives only from the pool; the journal then shows the arguments as read,
    // with agree as a flag.
    EXPECT_FALSE(outcome->has_value());  // answered only once the task has run
    f.desktop.fake_loop().run_pool();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_TRUE((*outcome)->ok);
    EXPECT_EQ(f.journal.calls, (std::vector<std::string>{"auth_verify a@b.c 42 agree"}));
}

TEST_F(CommandsTest, AThrowingBodyFailsOnlyItsOwnCall) {
    // The body throws, so the call fails with a text naming the command, and later calls, to the
    // same command or another, are unaffected.
    f.account_tasks.sync_pull_throws = true;
    platform::Reply::Outcome failed = call("sync_pull", json::object());
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, json("command sync_pull failed: unexpected reply"));
    f.account_tasks.sync_pull_throws = false;
    EXPECT_TRUE(call("sync_pull", json::object()).ok);
    EXPECT_TRUE(call("get_all", json::object()).ok);
}

TEST_F(CommandsTest, FacePathBuildsTheAddressInTheProgramsLanguage) {
    with_lock(f.shell.app->settings, [](Settings& s) { s.general.lang = "ko"; });
    // Look fields left out take their defaults, such as h24=1 and date=1, and given ones apply,
    // such as sec=0. tz is percent-encoded, lang comes from the settings and role from the
    // argument.
    platform::Reply::Outcome outcome = call(
        "face_path", {{"look", {{"face", "flip"}, {"tz", "Asia/Seoul"}, {"sec", false}}}, {"role", "clock"}});
    EXPECT_EQ(outcome.value,
              json("face.html?role=clock&lang=ko&h24=1&sec=0&date=1&face=flip&tz=Asia%2FSeoul&embed=1"));
}

TEST_F(CommandsTest, GetAllAnswersTheWholeStateWithSortedKeys) {
    with_lock(f.shell.app->account, [](Account& a) { a = Account{"tok", "me@example.com", std::nullopt}; });
    f.autostart.enabled = true;
    // get_all's keys come out sorted, and account shows only email and nick.
    json all = call("get_all", json::object()).value;
    std::vector<std::string> keys;
    for (auto& [key, value] : all.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"account", "autostart", "lang", "monitors", "os", "rt",
                                              "settings", "version"}));
    EXPECT_EQ(all["os"], "linux");
    EXPECT_EQ(all["version"], "0.1.0");
    EXPECT_EQ(all["autostart"], true);
    EXPECT_EQ(all["account"], (json{{"email", "me@example.com"}, {"nick", nullptr}}));
    EXPECT_EQ(all["rt"], (json{{"clocks", true},
                               {"saver", false},
                               {"off", false},
                               {"fs", json::array()},
                               {"timer", nullptr},
                               {"ringing", nullptr},
                               {"update", nullptr}}));
    EXPECT_EQ(all["monitors"][0]["key"], "HDMI-1");
    EXPECT_EQ(all["monitors"][0]["label"], "m0");
    EXPECT_EQ(all["settings"]["general"]["lang"], "auto");
    // A monitor's own keys are sorted too: "h" comes before keys starting with "k".
    EXPECT_EQ(all["monitors"][0].dump().substr(0, 12), "{\"h\":1080,\"k");

    with_lock(f.shell.app->account, [](Account& a) {
        // With an empty first member, the email reads as null while the nick is kept; a failing
        // autostart query reads as false.
        a = Account{"", "gone@example.com", std::string("n")};
    });
    f.autostart.query_fails = true;
    all = call("get_all", json::object()).value;
    EXPECT_EQ(all["account"], (json{{"email", nullptr}, {"nick", "n"}}));
    EXPECT_EQ(all["autostart"], false);
}

TEST_F(CommandsTest, FaceHelloFollowsTheCallingWindow) {
    // The runtime is off with HDMI-1 fullscreen, and the fullscreen action is dim.
    with_lock(f.shell.app->rt, [](Runtime& rt) {
        rt.off = true;
        rt.fs = {"HDMI-1"};
    });
    with_lock(f.shell.app->settings, [](Settings& s) { s.fullscreen.action = "dim"; });
    // "clock-m0" is a clock window on the monitor keyed HDMI-1, labelled m0 in get_all. It is
    // therefore dimmed and shows widgets, and its role follows the label.
    json clock = call("face_hello", json::object(), "clock-m0").value;
    EXPECT_EQ(clock["role"], "clock");
    EXPECT_EQ(clock["off"], true);
    EXPECT_EQ(clock["dim"], true);
    EXPECT_EQ(clock["showWidgets"], true);
    EXPECT_EQ(clock["timer"], nullptr);
    EXPECT_EQ(clock["lang"].is_string(), true);
    EXPECT_EQ(clock["opacity"], 1.0);
    EXPECT_EQ(clock["widgets"]["scope"], "clock");
    std::vector<std::string> keys;
    for (auto& [key, value] : clock.items()) keys.push_back(key);
    // face_hello's keys are sorted as well.
    EXPECT_EQ(keys, (std::vector<std::string>{"dim", "lang", "off", "opacity", "role", "showWidgets", "timer",
                                              "widgets"}));

    // A saver window reports off as false although the runtime is off. The mini window shows no
    // widgets and is not dimmed, and a clock on m9, which is not fullscreen, is not dimmed either.
    json saver = call("face_hello", json::object(), "saver-m0").value;
    EXPECT_EQ(saver["off"], false);
    json mini = call("face_hello", json::object(), "mini").value;
    EXPECT_EQ(mini["showWidgets"], false);
    EXPECT_EQ(mini["dim"], false);
    json elsewhere = call("face_hello", json::object(), "clock-m9").value;
    EXPECT_EQ(elsewhere["dim"], false);

    // A call with an empty label is refused with this error text.
    platform::Reply::Outcome nobody = call("face_hello", json::object(), "");
    EXPECT_EQ(nobody.value, json("current webview is not a WebviewWindow"));
}

}  // namespace
}  // namespace vt::shell
