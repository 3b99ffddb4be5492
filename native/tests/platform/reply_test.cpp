/*
 * Tests Reply, a one-time answer handed to a callback. Copies share one answered state, so the
 * first answer through any copy is the only outcome sent. A rejection sends its text as a JSON
 * string with ok false, and dropping every copy unanswered sends a rejection.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/bridge.h"

namespace vt::platform {
namespace {

struct Recorder {
    std::vector<Reply::Outcome> outcomes;
    Reply make() {
        return Reply([this](Reply::Outcome o) { outcomes.push_back(std::move(o)); });
    }
};

TEST(Reply, first_answer_wins_across_copies) {
    Recorder r;
    {
        Reply reply = r.make();
        // The copy shares state with reply, so reply counts as answered once the copy resolves.
        Reply copy = reply;
        copy.resolve({{"n", 1}});
        reply.reject("late");
        reply.resolve(2);
        EXPECT_TRUE(reply.answered());
    }
    ASSERT_EQ(r.outcomes.size(), 1u);
    EXPECT_TRUE(r.outcomes[0].ok);
    EXPECT_EQ(r.outcomes[0].value, nlohmann::json({{"n", 1}}));
}

TEST(Reply, rejection_carries_the_text_as_a_json_string) {
    Recorder r;
    r.make().reject("invalid args `name` for command `act`: missing");
    ASSERT_EQ(r.outcomes.size(), 1u);
    EXPECT_FALSE(r.outcomes[0].ok);
    EXPECT_EQ(r.outcomes[0].value, "invalid args `name` for command `act`: missing");
}

TEST(Reply, dropped_without_an_answer_rejects_so_the_page_never_waits_forever) {
    Recorder r;
    { Reply reply = r.make(); }
    ASSERT_EQ(r.outcomes.size(), 1u);
    EXPECT_FALSE(r.outcomes[0].ok);
}

TEST(Reply, answers_once_when_threads_race) {
    std::atomic<int> sends{0};
    Reply reply([&](Reply::Outcome) { ++sends; });
    std::vector<std::thread> threads;
    // Each of the eight threads captures its own copy; the counter shows only one resolve reached
    // the callback.
    for (int i = 0; i < 8; ++i) threads.emplace_back([reply, i] { reply.resolve(i); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(sends.load(), 1);
}

}  // namespace
}  // namespace vt::platform
