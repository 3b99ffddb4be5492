// The display's server going away reaches every X connection of the program (GDK's and the
// background threads' own) as an I/O error. GDK's handler ends the process with status 1 on the
// spot; this one lets the program save first.

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#include "display_lost.h"
#include "platform/end_request.h"
#include "platform/loop.h"
#include "x_display.h"

namespace vt::platform {
namespace {

using Handler = std::function<void()>;

std::atomic<Handler*> lost_handler{nullptr};
std::atomic_flag ending = ATOMIC_FLAG_INIT;

// Xlib calls this on the thread whose connection broke and ends the process itself should it return.
// Several connections break at once: the first thread in saves and ends the program, the others wait.
int on_io_error(Display*) {
    if (ending.test_and_set()) {
        while (true) ::pause();
    }
    constexpr std::string_view note =
        "vellumtide: the display has gone; ending as at the end of the session\n";
    (void)!::write(STDERR_FILENO, note.data(), note.size());
    if (Handler* handler = lost_handler.load()) run_guarded("saving as the display went", *handler);
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

namespace gtk {

void take_over_display_loss() {
    XSetIOErrorHandler(on_io_error);
}

}  // namespace gtk

void on_display_lost(Handler handler) {
    // Kept for the rest of the process: any thread may call it up to the last moment.
    lost_handler.store(new Handler(std::move(handler)));
    // After GDK has made its display manager, which installs GDK's own handler.
    gtk::take_over_display_loss();
}

bool display_has_gone() {
    return ending.test() || !gtk::open_own_display();
}

}  // namespace vt::platform
