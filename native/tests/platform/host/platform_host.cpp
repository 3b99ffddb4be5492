// A small program on the real desktop layer, for whole-program tests and the benchmark before the real
// program exists: one window on a page of the origin, a tiny command table and single-instance hand-over.
//
//   vt-platform-host [--automation] [--hardware-acceleration] [--page=/path] [--label=name]
//                    [--instance=name] [--hidden] [args…]

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bundle/asset_table.h"
#include "bundle/serve.h"
#include "platform/desktop.h"
#include "platform/single_instance.h"

namespace {

using vt::platform::CommandCall;
using vt::platform::Desktop;
using vt::platform::Reply;

// Pages of the host itself, next to the embedded ones.
constexpr const char* kClockPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>clock</title>
<style>html,body{margin:0;height:100%;background:#101418;color:#f4f1e8;font:180px/1 sans-serif}
body{display:flex;align-items:center;justify-content:center}</style></head>
<body><div id="t"></div><script>
function tick(){var d=new Date();document.getElementById('t').textContent=d.toLocaleTimeString('en-GB');}
tick();setInterval(tick,1000);
</script></body></html>)html";

// Shows whether the page runs inside the program and calls hello once per load. It collects every
// desk and face event in window.received, which tests can read, and shows them as JSON.
constexpr const char* kBridgePage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge</title>
<style>html,body{margin:0;background:#f4f1e8;color:#101418;font:24px sans-serif}
header{height:48px;background:#2b6cb0;color:#fff;display:flex;align-items:center;padding:0 16px}
main{padding:16px}</style></head>
<body><header data-drag-region><span>Vellumtide host</span><button id="b">button</button></header>
<main><p id="inside"></p><p id="got">no events</p></main>
<script>
document.getElementById('inside').textContent = typeof VTN === 'object' ? 'inside the program' : 'in a browser';
window.received = [];
if (window.VTN) {
  VTN.invoke('hello');
  VTN.listen('desk', function (e) { received.push(['desk', e.payload]); show(); });
  VTN.win.listen('face', function (e) { received.push(['face', e.payload]); show(); });
}
function show() { document.getElementById('got').textContent = JSON.stringify(received); }
</script></body></html>)html";

// Nothing but a half-transparent green square on a clear page, for transparent windows.
constexpr const char* kClearPage = R"html(<!doctype html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;background:transparent}
div{width:100px;height:100px;background:rgba(0,255,0,.6)}</style></head><body><div></div></body></html>)html";

// Matches host pages on the path without its query or fragment, so "/host/clock.html?x=1" still
// finds the clock page. Any other path, query included, goes to the embedded bundle for the
// request's origin, and that response's fields are passed through.
vt::platform::SchemeResponse serve(const vt::platform::SchemeRequest& request) {
    const std::string path = request.path.substr(0, request.path.find_first_of("?#"));
    if (path == "/host/clock.html") return {200, "text/html", {}, kClockPage};
    if (path == "/host/bridge.html") return {200, "text/html", {}, kBridgePage};
    if (path == "/host/clear.html") return {200, "text/html", {}, kClearPage};
    vt::bundle::ServeResponse r = vt::bundle::serve(request.path, request.origin);
    return {r.status, r.content_type, r.headers, r.body};
}

// Builds a window from command arguments, defaulting to a blank label, the bridge page and the
// host title. Windows are resizable, visible, decorated and focused unless told otherwise, and are
// not transparent, on top, off the taskbar or on the desktop. Size, minimum size and position are
// read as pairs, keyed on their first member, so "w" needs "h" beside it.
vt::platform::WindowOptions window_options(const nlohmann::json& a) {
    vt::platform::WindowOptions o;
    o.label = a.value("label", std::string());
    o.page = a.value("page", std::string("/host/bridge.html"));
    o.title = a.value("title", std::string("Vellumtide host"));
    if (a.contains("w")) o.inner_size = vt::platform::LogicalSize{a["w"].get<double>(), a["h"].get<double>()};
    if (a.contains("min_w")) {
        o.min_inner_size = vt::platform::LogicalSize{a["min_w"].get<double>(), a["min_h"].get<double>()};
    }
    if (a.contains("x"))
        o.position = vt::platform::LogicalPosition{a["x"].get<double>(), a["y"].get<double>()};
    o.resizable = a.value("resizable", true);
    o.visible = a.value("visible", true);
    o.decorations = a.value("decorations", true);
    o.transparent = a.value("transparent", false);
    o.always_on_top = a.value("always_on_top", false);
    o.skip_taskbar = a.value("skip_taskbar", false);
    o.focus = a.value("focus", true);
    o.desktop = a.value("desktop", false);
    o.web_process_group = a.value("web_process_group", std::string());
    return o;
}

// Window operations by name, so tests can drive every one of them from a page.
nlohmann::json window_operation(vt::platform::Windows& windows, const std::string& label,
                                const nlohmann::json& a) {
    // Each operation returns the window call's boolean result as JSON; an unknown op gives null.
    const std::string op = a.value("op", std::string());
    if (op == "show") return windows.show(label);
    if (op == "hide") return windows.hide(label);
    if (op == "fullscreen") return windows.set_fullscreen(label, a.value("on", true));
    if (op == "ignore_cursor_events") return windows.set_ignore_cursor_events(label, a.value("on", true));
    if (op == "focus") return windows.focus(label);
    if (op == "destroy") return windows.destroy(label);
    if (op == "navigate") return windows.navigate(label, a.value("url", std::string()));
    // Positions are signed ints and sizes unsigned, as the window calls take them.
    if (op == "move") return windows.set_position(label, {a["x"].get<int>(), a["y"].get<int>()});
    if (op == "resize")
        return windows.set_size(label, {a["w"].get<std::uint32_t>(), a["h"].get<std::uint32_t>()});
    if (op == "info") {
        // Info reports null for a missing window; a position or size that can't be read is
        // reported as its default value.
        if (!windows.exists(label)) return nullptr;
        const auto pos = windows.position(label).value_or(vt::platform::PhysicalPosition{});
        const auto outer = windows.outer_position(label).value_or(vt::platform::PhysicalPosition{});
        const auto size = windows.size(label).value_or(vt::platform::PhysicalSize{});
        return {{"x", pos.x},
                {"y", pos.y},
                {"outer_x", outer.x},
                {"outer_y", outer.y},
                {"w", size.w},
                {"h", size.h},
                {"visible", windows.is_visible(label)},
                {"minimized", windows.is_minimized(label)},
                {"url", windows.url(label).value_or("")},
                {"xid", windows.native_id(label)},
                {"labels", windows.labels()}};
    }
    return nullptr;
}

// Maps each event kind to the name pages see in the "kind" field; a value outside these kinds
// gives an empty name.
const char* event_name(vt::platform::WindowEventKind kind) {
    switch (kind) {
        case vt::platform::WindowEventKind::Moved:
            return "moved";
        case vt::platform::WindowEventKind::Resized:
            return "resized";
        case vt::platform::WindowEventKind::Settled:
            return "settled";
        case vt::platform::WindowEventKind::CloseRequested:
            return "close_requested";
        case vt::platform::WindowEventKind::Destroyed:
            return "destroyed";
        case vt::platform::WindowEventKind::Loaded:
            return "loaded";
    }
    return "";
}

// Reports a window's events to every page; `keep_open` windows refuse to close, as a main window that
// hides to the tray would.
void watch_window(Desktop& desktop, const std::string& label, bool keep_open) {
    // The label is copied into the handler, which outlives this call, while desktop is held by
    // reference and must outlive the window. Every event, whatever its kind, goes to all pages on
    // "desk" with the event's position and size.
    desktop.windows().set_event_handler(label, [&desktop, label, keep_open](vt::platform::WindowEvent& e) {
        if (e.kind == vt::platform::WindowEventKind::CloseRequested) e.prevent_close = keep_open;
        desktop.bridge().emit("desk", {{"t", "window"},
                                       {"label", label},
                                       {"kind", event_name(e.kind)},
                                       {"x", e.position.x},
                                       {"y", e.position.y},
                                       {"w", e.size.w},
                                       {"h", e.size.h}});
    });
}

// Runs one bridge command and settles its reply once on each path, either here on the main thread
// or later from the pool. An unknown name is rejected with that name.
void run_command(Desktop& desktop, const CommandCall& call, Reply reply) {
    if (call.name == "open") {
        const auto options = window_options(call.args);
        // A failed create is rejected with the label; only a created window gets an event handler.
        if (!desktop.windows().create(options)) return reply.reject("could not open " + options.label);
        watch_window(desktop, options.label, call.args.value("keep_open", false));
        return reply.resolve(true);
    }
    if (call.name == "window") {
        // Without a label argument, the operation targets the calling window.
        return reply.resolve(
            window_operation(desktop.windows(), call.args.value("label", call.label), call.args));
    }
    if (call.name == "hello") {
        std::cout << "hello " << call.label << std::endl;  // each load of the page, for tests
        return reply.resolve(nullptr);
    }
    if (call.name == "echo") return reply.resolve({{"args", call.args}, {"label", call.label}});
    if (call.name == "fail")
        return reply.reject("it failed: " + call.args.value("why", std::string("no reason")));
    if (call.name == "later") {
        // A task command: answered from the worker pool.
        return vt::platform::run_in_pool([reply, args = call.args] { reply.resolve({{"later", args}}); });
    }
    // Commands that fail as bad input makes code fail: an exception, on the main thread or in the pool.
    if (call.name == "throw") return reply.resolve(call.args.at("missing"));
    if (call.name == "throw_later") {
        return vt::platform::run_in_pool([reply, args = call.args] { reply.resolve(args.at("missing")); });
    }
    if (call.name == "emit") {
        // Sends one broadcast state event carrying n, default 0, and one face event to the calling
        // window only.
        desktop.bridge().emit("desk", {{"t", "state"}, {"n", call.args.value("n", 0)}});
        desktop.bridge().emit_to(call.label, "face", {{"role", "clock"}});
        return reply.resolve(nullptr);
    }
    if (call.name == "quit") {
        // The reply is settled before the loop is asked to exit with code 0.
        reply.resolve(nullptr);
        return desktop.loop().request_exit(0);
    }
    reply.reject("unknown command " + call.name);
}

std::string flag_value(const std::string& arg, const std::string& name) {
    // Matches name followed by '=' only at the start of arg, through rfind from position 0, so
    // "--page=/x" gives "/x". A missing flag and an empty value both give an empty string, which
    // main treats as not given.
    return arg.rfind(name + "=", 0) == 0 ? arg.substr(name.size() + 1) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    // args keeps argv[0] and every argument. Flags are recognized wherever they appear, unknown
    // ones are ignored, and the whole list goes on to the single-instance claim.
    std::vector<std::string> args(argv, argv + argc);
    vt::platform::DesktopOptions options;
    options.serve = serve;
    std::string page = "/host/bridge.html", label = "main", instance_name = "vt-platform-host";
    bool visible = true;
    for (const std::string& arg : args) {
        if (arg == "--automation") options.automation = true;
        if (arg == "--hardware-acceleration") options.hardware_acceleration = true;
        if (arg == "--hidden") visible = false;
        if (auto v = flag_value(arg, "--page"); !v.empty()) page = v;
        if (auto v = flag_value(arg, "--label"); !v.empty()) label = v;
        if (auto v = flag_value(arg, "--instance"); !v.empty()) instance_name = v;
    }
    for (const auto& icon : vt::bundle::window_icons()) options.window_icons.emplace_back(icon.png);

    // The instance is claimed before any desktop starts. A later launch hands its arguments over
    // and exits with 0 without opening a display, and a non-empty note goes to stderr whatever the
    // outcome.
    auto claim = vt::platform::claim_single_instance(instance_name, args);
    if (!claim.note.empty()) std::cerr << claim.note << std::endl;
    if (!claim.primary) {
        std::cout << "handed over" << std::endl;
        return 0;
    }
    auto desktop = vt::platform::start_gtk_desktop(options);
    // A failed start is reported as no display and exits with 1.
    if (!desktop) {
        std::cerr << "no display" << std::endl;
        return 1;
    }
    // The handler holds the desktop by reference, which stays valid because the desktop lives
    // until main returns.
    desktop->bridge().set_command_handler(
        [&d = *desktop](const CommandCall& call, Reply reply) { run_command(d, call, std::move(reply)); });
    if (claim.instance) {
        // A later launch's arguments are printed to stdout and sent to all pages as a "launch"
        // event.
        claim.instance->listen([&d = *desktop](std::vector<std::string> other) {
            std::cout << "second launch:";
            for (const auto& a : other) std::cout << " " << a;
            std::cout << std::endl;
            d.bridge().emit("desk", {{"t", "launch"}, {"args", other}});
        });
    }
    // The command handler is installed before this window is created, so the page's first hello is
    // answered.
    vt::platform::WindowOptions window;
    window.label = label;
    window.page = page;
    window.title = "Vellumtide host";
    window.inner_size = vt::platform::LogicalSize{900, 400};
    window.visible = visible;
    desktop->windows().create(window);
    // Printed once the window is requested, for tests to wait on before driving the program.
    std::cout << "ready" << std::endl;
    const int code = desktop->loop().run();
    claim.instance.reset();  // hand-overs post to the loop: stop taking them first
    return code;
}
