#include "platform/end_request.h"
#include "shell/run.h"

// Before the libraries start (WebKit's allocator starts a thread of its own as it loads, before main), so
// that every thread of the program inherits the end requests blocked.
[[gnu::used, gnu::section(".preinit_array")]] static void (*const hold_end_requests_first)() =
    vt::platform::hold_end_requests;

int main(int argc, char** argv) {
    return vt::shell::run(argc, argv);
}
