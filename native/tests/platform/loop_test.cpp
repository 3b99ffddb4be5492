/*
 * Tests the main loop through the fake desktop. call_main and call_main_for run work at once on
 * the main thread, or block a worker until the main thread runs its posted tasks, and an exception
 * thrown there is rethrown to that waiting worker. The exit hook can refuse a request that has no
 * code. A throwing task or pool job is reported on stderr while the loop goes on; run_guarded and
 * fatal are checked on their own.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "platform/fake/fake_desktop.h"

namespace vt::platform {
namespace {

TEST(CallMain, runs_inline_on_the_main_thread) {
    fake::FakeDesktop desktop;
    int ran = 0;
    // The test thread is the main thread here, so the work runs inline and ran is already 1 when
    // call_main returns.
    call_main([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(call_main_for([] { return 7; }), 7);
}

TEST(CallMain, from_another_thread_waits_for_the_main_thread) {
    fake::FakeDesktop desktop;
    std::atomic<bool> returned{false};
    std::thread::id ran_on;
    std::thread worker([&] {
        // call_main_for blocks this worker until the main thread runs the lambda, so ran_on
        // receives the main thread's id.
        ran_on = call_main_for([] { return std::this_thread::get_id(); });
        returned = true;
    });
    // The worker is blocked until the main thread runs its task.
    while (desktop.fake_loop().run_posted() == 0) std::this_thread::yield();
    // The join only happens after run_posted has run a task, so the worker has returned; ran_on
    // matching this thread's id shows the task ran here.
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(ExitRequest, hook_can_refuse_a_request_without_a_code_but_handlers_see_a_granted_one) {
    fake::FakeDesktop desktop;
    auto& loop = desktop.fake_loop();
    bool quitting = false;
    std::vector<int> exits;
    // Any request with a code is granted; one without a code is granted only once quitting is set,
    // and quitting stays false here.
    loop.set_exit_hook([&](std::optional<int> code) { return code.has_value() || quitting; });
    loop.on_exit([&](int code) { exits.push_back(code); });

    // Refused: exit_code stays empty and the on_exit handler is not called.
    loop.request_exit(std::nullopt);
    EXPECT_FALSE(loop.exit_code());
    loop.request_exit(3);
    EXPECT_EQ(loop.exit_code(), 3);
    EXPECT_EQ(exits, std::vector<int>{3});
}

// What outside data makes one task throw is reported and ends that task only: the loop runs on.
TEST(LoopEdge, a_throwing_task_or_job_is_reported_and_the_loop_goes_on) {
    fake::FakeDesktop desktop;
    auto& loop = desktop.fake_loop();
    std::vector<std::string> ran;
    // dump throws the library's type_error 316 inside a posted task, which the report on stderr
    // must name.
    loop.post([] { nlohmann::json{{"name", "caf\xE9"}}.dump(); });
    loop.post([&] { ran.push_back("after the task"); });
    loop.run_in_pool([] { throw 42; });
    loop.run_in_pool([&] { ran.push_back("after the job"); });

    // The pool is run before the posted tasks, which is why ran lists the job's entry first.
    testing::internal::CaptureStderr();
    loop.run_pool();
    loop.run_posted();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(ran, (std::vector<std::string>{"after the job", "after the task"}));
    EXPECT_NE(err.find("vellumtide: a worker job failed: an exception of unknown type\n"), std::string::npos);
    EXPECT_NE(err.find("vellumtide: a task on the main thread failed: [json.exception.type_error.316]"),
              std::string::npos);
}

TEST(LoopEdge, run_guarded_names_what_was_being_done) {
    testing::internal::CaptureStderr();
    // run_guarded returns false when the work throws and writes the label and what() to stderr; it
    // returns true and writes nothing otherwise.
    EXPECT_FALSE(run_guarded("the page command get_all", [] { throw std::runtime_error("bad text"); }));
    EXPECT_TRUE(run_guarded("nothing", [] {}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vellumtide: the page command get_all failed: bad text\n");
}

// The caller waits for the main thread either way and gets the failure back to handle at its own edge.
TEST(CallMain, an_exception_on_the_main_thread_comes_back_to_the_waiting_caller) {
    fake::FakeDesktop desktop;
    std::string caught;
    std::thread worker([&] {
        try {
            // The exception thrown on the main thread is rethrown here in the worker with its type
            // and text kept.
            call_main([] { throw std::runtime_error("no such window"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
    });
    while (desktop.fake_loop().run_posted() == 0) std::this_thread::yield();
    worker.join();
    EXPECT_EQ(caught, "no such window");
}

TEST(Fatal, ends_the_process_at_once_with_the_text_on_stderr) {
    // EXPECT_EXIT runs fatal in a child process, so the test process survives, and expects exit
    // code 101 with the text on stderr.
    EXPECT_EXIT(fatal("lock poisoned"), testing::ExitedWithCode(101), "lock poisoned");
}

}  // namespace
}  // namespace vt::platform
