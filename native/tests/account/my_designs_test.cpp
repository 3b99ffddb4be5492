/*
 * Tests load_my_designs, which joins the designs from the user's backup document with the user's
 * gallery items. The result is one array of entries with design, id, name and src, "mine" entries
 * first and "gallery" entries after. Both requests carry the token as the vt_user cookie. A backup
 * that fails in any shown way, and a gallery that fails at the HTTP level, just leave their
 * entries out. A transport failure of the gallery request fails the whole load.
 */
#include "account/my_designs.h"

#include <gtest/gtest.h>

#include "stand_in.h"

namespace vt::account {
namespace {

using nlohmann::json;
using testing::StandInServer;

// A backup entry is kept when it is an object with a "design" member, even a null one, and a
// missing id becomes null. So d3 and the plain string are dropped. A gallery item's title becomes
// its name, and a missing title gives a null name. A gallery item with a null design (id 8) is
// dropped, unlike backup entry d2.
TEST(MyDesigns, BackupEntriesFirstThenTheGallery) {
    StandInServer stand_in;
    const json backup = {{"designs",
                          {{{"id", "d1"}, {"name", "Mine"}, {"design", {{"v", 1}}}},
                           {{"id", "d2"}, {"name", "Null"}, {"design", nullptr}},
                           {{"id", "d3"}, {"name", "No design"}},
                           {{"name", "No id"}, {"design", "x"}},
                           "not an object"}}};
    const json gallery = {{"items",
                           {{{"id", 7}, {"title", "Sky"}, {"design", {{"v", 2}}}},
                            {{"id", 8}, {"title", "Null"}, {"design", nullptr}},
                            {{"id", 9}, {"name", "not a title"}, {"design", {{"v", 3}}}}}}};
    stand_in.routes(
        {{"GET /api/me/backup", {{"body", backup}}}, {"GET /api/me/designs", {{"body", gallery}}}});
    Result<json> designs = load_my_designs(stand_in.server(), "tok");
    ASSERT_FALSE(failed(designs)) << failure_text(designs);
    EXPECT_EQ(std::get<json>(designs),
              (json{
                  {{"design", {{"v", 1}}}, {"id", "d1"}, {"name", "Mine"}, {"src", "mine"}},
                  {{"design", nullptr}, {"id", "d2"}, {"name", "Null"}, {"src", "mine"}},
                  {{"design", "x"}, {"id", nullptr}, {"name", "No id"}, {"src", "mine"}},
                  {{"design", {{"v", 2}}}, {"id", 7}, {"name", "Sky"}, {"src", "gallery"}},
                  {{"design", {{"v", 3}}}, {"id", 9}, {"name", nullptr}, {"src", "gallery"}},
              }));
    // The dump proves each entry's members come out sorted by key.
    EXPECT_EQ(std::get<json>(designs)[0].dump(),
              R"({"design":{"v":1},"id":"d1","name":"Mine","src":"mine"})");
    for (const json& request : stand_in.requests())
        EXPECT_EQ(StandInServer::header(request, "cookie"), "vt_user=tok");
}

// A backup that is a 500, a dropped connection, or designs given as an object rather than an array
// adds no "mine" entries. A 401 gallery reply whose body holds items still gives its entry. Two
// 401s give an empty list, not a failure, and an HTML gallery body gives "mine" only.
TEST(MyDesigns, EitherSourceFailing) {
    StandInServer stand_in;
    const json one_gallery_item = {{"items", {{{"id", 1}, {"title", "G"}, {"design", 1}}}}};
    struct Case {
        json backup;
        json gallery;
        std::vector<std::string> sources;
    };
    const std::vector<Case> cases = {
        {{{"status", 500}}, {{"body", one_gallery_item}}, {"gallery"}},
        {{{"drop", true}}, {{"body", one_gallery_item}}, {"gallery"}},
        {{{"body", {{"designs", {{"id", 1}, {"design", 1}}}}}}, {{"body", one_gallery_item}}, {"gallery"}},
        {{{"body", {{"designs", {{{"design", 1}}}}}}},
         {{"status", 401}, {"body", one_gallery_item}},
         {"mine", "gallery"}},
        {{{"status", 401}}, {{"status", 401}, {"body", {{"error", "login"}}}}, {}},
        {{{"body", {{"designs", {{{"design", 1}}}}}}}, {{"raw", "<html>"}}, {"mine"}},
    };
    for (const Case& c : cases) {
        stand_in.routes({{"GET /api/me/backup", c.backup}, {"GET /api/me/designs", c.gallery}});
        Result<json> designs = load_my_designs(stand_in.server(), "tok");
        ASSERT_FALSE(failed(designs)) << failure_text(designs);
        std::vector<std::string> sources;
        for (const json& entry : std::get<json>(designs)) sources.push_back(entry["src"]);
        EXPECT_EQ(sources, c.sources) << c.backup.dump() << " " << c.gallery.dump();
    }

    // By contrast with a failing backup, a dropped gallery connection fails the whole load, as
    // does a server nobody listens on.
    stand_in.routes({{"GET /api/me/backup", {{"body", {{"designs", {{{"design", 1}}}}}}}},
                     {"GET /api/me/designs", {{"drop", true}}}});
    Result<json> dropped = load_my_designs(stand_in.server(), "tok");
    EXPECT_TRUE(failed(dropped) && failure_text(dropped).starts_with("network: "));
    Result<json> unreachable = load_my_designs(stand_in.unreachable(), "tok");
    EXPECT_TRUE(failed(unreachable) && failure_text(unreachable).starts_with("network: "));
}

}  // namespace
}  // namespace vt::account
