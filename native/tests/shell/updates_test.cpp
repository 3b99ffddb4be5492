/*
 * Tests ProgramUpdates against a local HTTPS server whose /latest.json reply each test sets. A
 * check that finds a newer version records it in the runtime, sends a state event over the bridge
 * and puts an install entry in the tray menu. On check_update(true) it also shows one notice;
 * update_check never does. A check that finds none clears all of that, and a failed check changes
 * nothing.
 */
#include "shell/updates.h"

#include <gtest/gtest.h>

#include "../account/stand_in.h"
#include "shell_fixture.h"
#include "state/files.h"

namespace vt::shell {
namespace {

using nlohmann::json;
using testing::ShellFixture;

struct UpdatesTest : ::testing::Test {
    // Members are built in declaration order, so f and stand_in exist before updates is made from
    // the server's address. Attaching and showing the tray then let checks reach the shell's
    // state, bridge and tray menu.
    UpdatesTest() : updates(settings_for(stand_in.server()), std::nullopt, {}) {
        updates.attach(f.shell);
        f.with_tray();
    }

    static update::UpdaterSettings settings_for(const account::ProductServer& server) {
        // The endpoint is the server's base plus /latest.json, with an empty public key and the
        // server's CA file.
        return {server.base + "/latest.json", "", server.ca_file};
    }
    void offer(const std::string& version) {
        // Replies with a manifest naming the version and one linux-x86_64 download.
        stand_in.routes(
            {{"GET /latest.json",
              {{"body",
                {{"version", version},
                 {"platforms", {{"linux-x86_64", {{"url", "https://x/a"}, {"signature", "s"}}}}}}}}}});
    }
    std::optional<std::string> held() {
        return with_lock(f.shell.app->rt, [](const Runtime& rt) { return rt.update; });
    }
    std::vector<std::string> tray_texts() const {
        std::vector<std::string> texts;
        for (const auto& entry : f.tray.menu) texts.push_back(entry.text);
        return texts;
    }
    bool tray_offers(const std::string& text) const {
        const auto texts = tray_texts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    json last_state() {
        const auto events = f.desktop.fake_bridge().events();
        // An empty json means no event has been sent yet.
        return events.empty() ? json() : events.back().payload;
    }
    std::string found(account::Result<std::optional<std::string>> result) {
        // Records a test failure if the check failed; otherwise gives the version found, or
        // "none".
        EXPECT_FALSE(account::failed(result));
        return account::failed(result) ? "failed"
                                       : std::get<std::optional<std::string>>(result).value_or("none");
    }

    ShellFixture f;
    account::testing::StandInServer stand_in;
    ProgramUpdates updates;
};

const std::pair<std::string, std::string> kReady = {
    "Vellumtide", "Version 0.2.0 is available. Install it from the tray menu or settings"};

TEST_F(UpdatesTest, ANewVersionIsAnnouncedOnceAndShownUntilACheckFindsNone) {
    offer("0.2.0");
    EXPECT_EQ(found(updates.check_update(true)), "0.2.0");
    EXPECT_EQ(f.notifier.shown, (std::vector{kReady}));
    EXPECT_TRUE(tray_offers("Install update (0.2.0)"));
    EXPECT_EQ(last_state()["t"], "state");
    EXPECT_EQ(last_state()["update"], "0.2.0");

    EXPECT_EQ(found(updates.check_update(true)), "0.2.0");  // found again: not announced again
    EXPECT_EQ(f.notifier.shown.size(), 1u);

    offer("0.3.0");
    EXPECT_EQ(updates.update_check(), TaskResult(json("0.3.0")));  // "Check now" records but never announces
    EXPECT_EQ(found(updates.check_update(true)), "0.3.0");
    EXPECT_EQ(f.notifier.shown.size(), 1u);
    EXPECT_TRUE(tray_offers("Install update (0.3.0)"));

    offer("0.1.0");
    // Offering 0.1.0 finds nothing, which clears the held version, the state's update field and
    // the tray entry.
    EXPECT_EQ(updates.update_check(), TaskResult(json(nullptr)));
    EXPECT_EQ(held(), std::nullopt);
    EXPECT_EQ(last_state()["update"], json(nullptr));
    EXPECT_FALSE(tray_offers("Install update (0.3.0)"));

    offer("0.2.0");  // after a check that cleared it, the same version is news again
    EXPECT_EQ(found(updates.check_update(true)), "0.2.0");
    EXPECT_EQ(f.notifier.shown, (std::vector{kReady, kReady}));
}

// A version that was installed and never came up, as an earlier program recorded it, is not announced
// again, nor one below it; the tray still offers it, and a newer one is news.
TEST_F(UpdatesTest, AVersionThatNeverCameUpIsNotAnnouncedAgainAfterARestart) {
    save_version_that_never_came_up(f.dir, "0.2.0");
    // "0.2.0-rc.1" counts as below 0.2.0, so it is not announced either.
    for (const char* version : {"0.2.0", "0.2.0-rc.1", "0.1.1"}) {
        offer(version);
        EXPECT_EQ(found(updates.check_update(true)), version);
        EXPECT_TRUE(tray_offers("Install update (" + std::string(version) + ")"));
    }
    EXPECT_EQ(f.notifier.shown.size(), 0u);
    offer("0.2.1");
    EXPECT_EQ(found(updates.check_update(true)), "0.2.1");
    EXPECT_EQ(f.notifier.shown,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Vellumtide", "Version 0.2.1 is available. Install it from the tray menu or settings"}}));
}

TEST_F(UpdatesTest, AFailedCheckLeavesEverythingAsItWas) {
    offer("0.2.0");
    ASSERT_EQ(found(updates.check_update(true)), "0.2.0");
    const auto events = f.desktop.fake_bridge().events().size();
    const int menus = f.tray.menu_updates;

    // A second ProgramUpdates on the same shell, pointed at an unreachable server.
    ProgramUpdates down(settings_for(stand_in.unreachable()), std::nullopt, {});
    down.attach(f.shell);
    EXPECT_TRUE(account::failed(down.check_update(true)));
    stand_in.routes({{"GET /latest.json", {{"raw", "not json"}}}});
    // update_check reports a reply that is not JSON as its error text instead of clearing
    // anything.
    EXPECT_EQ(updates.update_check(),
              TaskResult(std::string("Could not fetch a valid release JSON from the remote")));

    EXPECT_EQ(held(), "0.2.0");
    EXPECT_TRUE(tray_offers("Install update (0.2.0)"));
    // Neither failure sent a bridge event or rebuilt the menu.
    EXPECT_EQ(f.desktop.fake_bridge().events().size(), events);
    EXPECT_EQ(f.tray.menu_updates, menus);
}

TEST_F(UpdatesTest, InstallingNeedsAnUpdateAndAnInstallItCanWriteTo) {
    offer("0.1.0");
    // With only an older version offered there is nothing to install, and the result is a JSON
    // null.
    EXPECT_EQ(updates.update_install(), TaskResult(json(nullptr)));
    offer("0.2.0");
    EXPECT_EQ(
        updates.update_install(),
        TaskResult(std::string("This copy of Vellumtide was not installed with cmake --install, so updates "
                               "cannot be installed into it")));
    EXPECT_TRUE(f.desktop.fake_bridge().events().empty());  // no "updating", and the check is not recorded
    EXPECT_EQ(held(), std::nullopt);
    EXPECT_FALSE(f.desktop.fake_loop().exit_code());
}

}  // namespace
}  // namespace vt::shell
