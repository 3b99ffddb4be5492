#pragma once
// The program: start, single instance, setup, run events and the end.

namespace vt::shell {

// The whole program; returns the process exit code.
int run(int argc, char** argv);

}  // namespace vt::shell
