/*
 * Checks how updater_settings_from_args picks the update endpoint, public key and CA file. Without
 * flags they come from the bundled UpdaterConfig, with no CA file. Builds with VT_TEST_HOOKS let
 * flags replace all three but still demand an https endpoint. Other builds refuse each flag.
 */
#include "shell/updater_args.h"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using UpdaterChoice = std::variant<update::UpdaterSettings, std::string>;

// One configured endpoint, a key and a mode string; only the endpoint and key are checked below.
const bundle::UpdaterConfig kUpdaterConfig{{"https://updates.example/latest.json"}, "a2V5", "passive"};

// Folds a refusal into the same string as an endpoint, prefixed with "refused: ", so one
// comparison checks either outcome.
std::string endpoint_of(const UpdaterChoice& choice) {
    return std::holds_alternative<std::string>(choice) ? "refused: " + std::get<std::string>(choice)
                                                       : std::get<update::UpdaterSettings>(choice).endpoint;
}

TEST(UpdaterArgs, WithoutFlagsTheConfiguredServerAndKey) {
    UpdaterChoice choice = updater_settings_from_args(kUpdaterConfig, {"vellumtide", "--autostart"});
    ASSERT_TRUE(std::holds_alternative<update::UpdaterSettings>(choice));
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).endpoint, "https://updates.example/latest.json");
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).public_key, "a2V5");
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).ca_file, "");
}

#ifdef VT_TEST_HOOKS
TEST(UpdaterArgs, TestBuildsTakeAStandInAndAThrowAwayKey) {
    UpdaterChoice choice = updater_settings_from_args(
        kUpdaterConfig, {"vellumtide", "--update-endpoint=https://127.0.0.1:4443/latest.json",
                         "--update-key=b3RoZXI=", "--update-ca=/tmp/ca.pem"});
    ASSERT_TRUE(std::holds_alternative<update::UpdaterSettings>(choice));
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).endpoint, "https://127.0.0.1:4443/latest.json");
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).public_key, "b3RoZXI=");
    EXPECT_EQ(std::get<update::UpdaterSettings>(choice).ca_file, "/tmp/ca.pem");
    EXPECT_EQ(endpoint_of(updater_settings_from_args(
                  kUpdaterConfig, {"vellumtide", "--update-endpoint=http://x/latest.json"})),
              "refused: the update server must be an https address");
}
#else
TEST(UpdaterArgs, OtherBuildsRefuseTheTestFlags) {
    // Each flag is refused on its own, whatever its value, and the message names it with its
    // trailing "=".
    for (const char* flag : {"--update-endpoint=", "--update-key=", "--update-ca="}) {
        EXPECT_EQ(
            endpoint_of(updater_settings_from_args(kUpdaterConfig, {"vellumtide", std::string(flag) + "x"})),
            "refused: " + std::string(flag) + " is accepted only by builds made for tests");
    }
}
#endif

}  // namespace
}  // namespace vt::shell
