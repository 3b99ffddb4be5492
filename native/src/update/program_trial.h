#pragma once
// Trying a new version's program before it is put in use: run with --version alone, it must say the
// version it was signed for, promptly and without a display. A program that cannot do that would not
// start either, and switching to it would leave the install without one that does.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace vt::update {

// How long the program may take to say its version.
inline constexpr std::chrono::milliseconds kTrialLimit{10000};

// What `vellumtide --version` prints: "Vellumtide 0.2.0".
std::string version_line(const std::string& version);

// Runs `program --version` with no display and waits for it at most `limit`; none when it ended
// well and its first line is version_line(`version`), else why not.
std::optional<std::string> why_program_does_not_run(const std::filesystem::path& program,
                                                    const std::string& version,
                                                    std::chrono::milliseconds limit = kTrialLimit);

}  // namespace vt::update
