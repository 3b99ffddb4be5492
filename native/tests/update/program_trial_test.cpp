/*
 * Tests why_program_does_not_run, which runs a candidate program with --version under a time
 * limit. It gives nullopt when the program prints the expected line, or otherwise a text saying
 * why it failed. The fixture writes small shell scripts into a per-process temporary folder and
 * removes the folder afterwards.
 */
#include "update/program_trial.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

namespace vt::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ProgramTrialTest : ::testing::Test {
    ProgramTrialTest() { fs::create_directories(folder); }
    ~ProgramTrialTest() override { fs::remove_all(folder); }

    // An executable file of `content`.
    fs::path program(const std::string& content) {
        // Each script gets a fresh numbered name, so no case overwrites a file an earlier case
        // ran.
        const fs::path path = folder / ("program-" + std::to_string(++made));
        std::ofstream(path) << content;
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    fs::path folder = fs::temp_directory_path() / ("vt-program-trial-" + std::to_string(::getpid()));
    int made = 0;
};

TEST_F(ProgramTrialTest, TheProgramMustSayTheSignedVersionWithoutADisplay) {
    ::setenv("DISPLAY", ":98", 1);
    struct Case {
        std::string content;
        std::optional<std::string> text;
    };
    const std::vector<Case> cases = {
        {"#!/bin/sh\n[ \"$*\" = --version ] && [ -z \"$DISPLAY\" ] && echo 'Vellumtide 0.2.0'\n",
         std::nullopt},
        // What it leaves running keeps its output open, yet the answer comes when it ends.
        {"#!/bin/sh\nsleep 60 &\necho 'Vellumtide 0.2.0'\n", std::nullopt},
        {"#!/bin/sh\necho 'Vellumtide 0.1.0'\n",
         "the update's program says \"Vellumtide 0.1.0\" where \"Vellumtide 0.2.0\" was due"},
        {"#!/bin/sh\nprintf 'Vellumtide\\0330.2.0'\n",
         "the update's program says \"Vellumtide?0.2.0\" where \"Vellumtide 0.2.0\" was due"},
        {"#!/bin/sh\necho 'Vellumtide 0.2.0'\nexit 3\n", "the update's program ended with code 3"},
        {"#!/bin/sh\nkill -9 $$\n", "the update's program was ended by signal 9"},
        {"", "the update's program cannot be started: Exec format error"},
        {"#!/nowhere/sh\necho 'Vellumtide 0.2.0'\n",
         "the update's program cannot be started: the interpreter it names is missing"},
        // A descriptor this program holds without close-on-exec does not reach it.
        {"#!/bin/sh\n[ -e /proc/$$/fd/37 ] && exit 4\necho 'Vellumtide 0.2.0'\n", std::nullopt},
    };
    // dup2 leaves descriptor 37 without close-on-exec; the last case exits with code 4 if the
    // program can see it.
    ASSERT_EQ(::dup2(STDIN_FILENO, 37), 37);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(why_program_does_not_run(program(c.content), "0.2.0"), c.text);
        // Each case, including the one that leaves sleep running, must finish within kTrialLimit.
        EXPECT_LT(std::chrono::steady_clock::now() - started, kTrialLimit);
    }
    ::unsetenv("DISPLAY");
    ::close(37);
}

// The whole first line is compared, however long the version; a wrong one is shown shortened.
TEST_F(ProgramTrialTest, ALongVersionIsComparedWhole) {
    // The 200-character suffix makes the line far longer than 80 characters; the two shortened
    // lines in the text are identical even though the full lines differ by the trailing "b".
    const std::string version = "1.0.0-" + std::string(200, 'a');
    EXPECT_EQ(why_program_does_not_run(program("#!/bin/sh\necho 'Vellumtide " + version + "'\n"), version),
              std::nullopt);
    const std::optional<std::string> wrong =
        why_program_does_not_run(program("#!/bin/sh\necho 'Vellumtide " + version + "b'\n"), version);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(*wrong, "the update's program says \"" + ("Vellumtide " + version).substr(0, 80) +
                          "\" where \"" + ("Vellumtide " + version).substr(0, 80) + "\" was due");
}

TEST_F(ProgramTrialTest, AProgramThatTakesTooLongIsEnded) {
    const fs::path pid_file = folder / "pid";
    // The script records its pid before exec turns it into sleep, so the pid read later is the
    // process the trial had to end.
    const fs::path slow = program("#!/bin/sh\necho $$ > '" + pid_file.string() + "'\nexec sleep 60\n");
    EXPECT_EQ(why_program_does_not_run(slow, "0.2.0", 2000ms),
              "the update's program did not say its version within 2 s");
    pid_t pid = 0;
    std::ifstream(pid_file) >> pid;
    ASSERT_GT(pid, 0);
    // A child that was killed but not waited for would remain a zombie and still answer signal 0.
    EXPECT_NE(::kill(pid, 0), 0);  // ended and reaped
}

}  // namespace
}  // namespace vt::update
