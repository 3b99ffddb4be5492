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

enum class State { running, ending, handing_over };
std::atomic<State> state{State::running};
// The thread that holds the loss for its exec: the loss it notices itself (before its mark) ends it.
thread_local bool holds_loss_here = false;

// Xlib calls this on the thread whose connection broke and ends the process itself should it return.
// Several connections break at once: the first thread in saves and ends the program, the others wait.
// During a hand-over they wait for the exec, which ends them, or for its failure.
int on_io_error(Display*) {
    State expected = holds_loss_here ? State::handing_over : State::running;
    while (!state.compare_exchange_strong(expected, State::ending)) {
        if (expected == State::ending) {
            while (true) ::pause();
        }
        state.wait(State::handing_over);
        expected = State::running;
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
    return state == State::ending || !gtk::open_own_display();
}

bool hold_display_loss() {
    State expected = State::running;
    holds_loss_here = state.compare_exchange_strong(expected, State::handing_over);
    return holds_loss_here;
}

void let_display_loss_through() {
    if (!holds_loss_here) return;
    holds_loss_here = false;
    state = State::running;
    state.notify_all();
}

}  // namespace vt::platform
