/*
 * Checks how product_server_from_args picks the product server from the command line. With no
 * server flags it returns the built-in https address and an empty CA file. Builds with
 * VT_TEST_HOOKS accept an https base and a CA file from flags and refuse plain http. Other builds
 * refuse those flags by name.
 */
#include "shell/server_args.h"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using Choice = std::variant<account::ProductServer, std::string>;

// Turns either alternative into one string, with refusals prefixed by "refused: ", so a single
// EXPECT_EQ covers both outcomes.
std::string base_of(const Choice& choice) {
    return std::holds_alternative<std::string>(choice) ? "refused: " + std::get<std::string>(choice)
                                                       : std::get<account::ProductServer>(choice).base;
}

TEST(ServerArgs, WithoutFlagsTheRealServer) {
    // Flags that have nothing to do with the server, such as --autostart, leave the built-in
    // choice in place.
    Choice choice = product_server_from_args({"vellumtide", "--autostart"});
    ASSERT_TRUE(std::holds_alternative<account::ProductServer>(choice));
    EXPECT_EQ(std::get<account::ProductServer>(choice).base, "https://vellumtide.com");
    EXPECT_EQ(std::get<account::ProductServer>(choice).ca_file, "");
}

#ifdef VT_TEST_HOOKS
TEST(ServerArgs, TestBuildsTakeAStandInOverHttpsOnly) {
    Choice stand_in = product_server_from_args(
        {"vellumtide", "--product-server=https://127.0.0.1:4443", "--product-server-ca=/tmp/ca.pem"});
    ASSERT_TRUE(std::holds_alternative<account::ProductServer>(stand_in));
    EXPECT_EQ(std::get<account::ProductServer>(stand_in).base, "https://127.0.0.1:4443");
    EXPECT_EQ(std::get<account::ProductServer>(stand_in).ca_file, "/tmp/ca.pem");
    EXPECT_EQ(base_of(product_server_from_args({"vellumtide", "--product-server=http://127.0.0.1:80"})),
              "refused: the product server must be an https address");
}
#else
TEST(ServerArgs, OtherBuildsRefuseTheTestFlags) {
    EXPECT_EQ(base_of(product_server_from_args({"vellumtide", "--product-server=https://127.0.0.1:4443"})),
              "refused: --product-server= is accepted only by builds made for tests");
    EXPECT_EQ(base_of(product_server_from_args({"vellumtide", "--product-server-ca=/tmp/ca.pem"})),
              "refused: --product-server-ca= is accepted only by builds made for tests");
}
#endif

}  // namespace
}  // namespace vt::shell
