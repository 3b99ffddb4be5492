#pragma once
// The program: start, single instance, setup, run events and the end.

namespace vt::shell {

// The exit code that asks the program to start itself again (exit codes are 8-bit here, so a
// restart is a re-execution, never a code seen outside).
inline constexpr int kRestartCode = 2147483647;

// The whole program; returns the process exit code.
int run(int argc, char** argv);

}  // namespace vt::shell
