/*
 * Runs the program's GTK main loop and a GLib thread pool for blocking work. post() hands a
 * heap-allocated Task to the main context as an idle source, and run_in_pool() pushes one to the
 * pool's workers; both run the task through run_guarded. Exit is decided once, on the main thread:
 * the first accepted request records the code, runs the exit handlers, and quits gtk_main if it is
 * running. A request made before run() makes run() return at once.
 */
#include "gtk_loop.h"

#include <gtk/gtk.h>

namespace vt::platform::gtk {
namespace {

// Blocking work (server calls, task commands) is short-lived and mostly waits on the network.
constexpr int kPoolThreads = 16;

gboolean run_posted(gpointer data) {
    run_guarded("a task on the main thread", *static_cast<Task*>(data));
    // Removing the source makes each posted task run exactly once; GLib then calls delete_task,
    // the destroy notify given to g_idle_add_full, which frees the Task.
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<Task*>(data);
}

void run_pooled(gpointer data, gpointer) {
    // The pool hands over the Task pushed in run_in_pool, and this unique_ptr deletes it once the
    // run ends.
    std::unique_ptr<Task> task(static_cast<Task*>(data));
    run_guarded("a worker job", *task);
}

}  // namespace

GtkLoop::GtkLoop() : main_thread_(std::this_thread::get_id()) {
    GError* error = nullptr;
    pool_ = g_thread_pool_new(run_pooled, nullptr, kPoolThreads, FALSE, &error);
    if (!pool_) fatal(std::string("cannot start the worker pool: ") + (error ? error->message : "unknown"));
}

GtkLoop::~GtkLoop() {
    // Waiting tasks are dropped; running ones finish first.
    g_thread_pool_free(pool_, TRUE, TRUE);
}

int GtkLoop::run() {
    running_ = true;
    if (!exit_code_) gtk_main();
    running_ = false;
    return exit_code_.value_or(0);
}

void GtkLoop::post(Task task) {
    // g_idle_add is safe from any thread; the default context belongs to the main thread.
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new Task(std::move(task)), delete_task);
}

bool GtkLoop::is_main_thread() const {
    return std::this_thread::get_id() == main_thread_;
}

void GtkLoop::run_in_pool(Task task) {
    GError* error = nullptr;
    if (!g_thread_pool_push(pool_, new Task(std::move(task)), &error)) {
        fatal(std::string("cannot start a worker thread: ") + (error ? error->message : "unknown"));
    }
}

void GtkLoop::request_exit(std::optional<int> code) {
    if (is_main_thread()) {
        exit_on_main(code);
    } else {
        post([this, code] { exit_on_main(code); });
    }
}

void GtkLoop::exit_on_main(std::optional<int> code) {
    // Only the first accepted request counts; later ones are ignored, whichever thread they came
    // from.
    if (exit_code_) return;
    // A hook that returns false refuses the exit and records nothing, so a later request can try
    // again.
    if (exit_hook_ && !exit_hook_(code)) return;
    const int final_code = code.value_or(0);
    exit_code_ = final_code;
    for (auto& handler : exit_handlers_) handler(final_code);
    // With no loop running there is nothing to quit; run() sees exit_code_ and skips gtk_main
    // instead.
    if (running_) gtk_main_quit();
}

void GtkLoop::set_exit_hook(ExitHook hook) {
    exit_hook_ = std::move(hook);
}

void GtkLoop::on_exit(std::function<void(int code)> handler) {
    exit_handlers_.push_back(std::move(handler));
}

}  // namespace vt::platform::gtk
