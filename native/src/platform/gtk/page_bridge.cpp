/*
 * Connects each web view's pages to native code. Every view gets its own content manager holding
 * the bridge scripts and a message handler that can reply, registered in the isolated "vtbridge"
 * world; each message reaches on_script_message together with the view's label through a ViewLink.
 * After a bounded JSON parse, handle_message sends "invoke" to the command handler, "win" to the
 * window operation and "open" to the launcher, and the other paths resolve or reject the Reply
 * directly. Replies and events both go back to the page as JSON text on the main thread: emit and
 * emit_to post there, and emit_on_main calls the relay in each matching registered view.
 */
#include "page_bridge.h"

#include <jsc/jsc.h>

#include "gobject_ptr.h"
#include "platform/bounded_json.h"
#include "platform/loop.h"
#include "platform/utf8.h"

namespace vt::platform::gtk {

// The relay script is added in the bridge world and the page script in the page's own world;
// new_content_manager adds both to every manager.
extern const char* const kScript_bridge_relay;
extern const char* const kScript_bridge_page;

namespace {

constexpr const char* kBridgeWorld = "vtbridge";
// This name is both the handler registered in the bridge world and the detail of the signal
// connected in new_content_manager, so the two must stay equal.
constexpr const char* kHandlerName = "vt";
// The scripts go into our own pages only; other addresses (which navigation refuses anyway) get none.
const gchar* const kOwnPages[] = {"vellumtide://app/*", nullptr};

// Owned by the signal connection and freed by delete_view_link when that connection goes; `bridge`
// must outlive every manager it was attached to.
struct ViewLink {
    PageBridge* bridge;
    std::string label;
};

void delete_view_link(gpointer data, GClosure*) {
    delete static_cast<ViewLink*>(data);
}

// A message's native reply, kept until the answer is carried to the main thread.
struct PendingReply {
    // Both references are taken in reply_for and dropped in answer, so answer must run exactly
    // once.
    WebKitScriptMessageReply* reply;
    JSCContext* context;

    void answer(const Reply::Outcome& outcome) {
        // Example: a success with value 3 gives {"ok":true,"value":3}, and a failure gives
        // {"ok":false,"error":...}.
        nlohmann::json envelope = {{"ok", outcome.ok}};
        envelope[outcome.ok ? "value" : "error"] = outcome.value;
        const std::string text = dump_text(envelope);
        // Sent as text: an object crossing to the web process loses its member order on the way.
        GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
        webkit_script_message_reply_return_value(reply, value.get());
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
};

Reply reply_for(WebKitScriptMessageReply* native, JSCContext* context) {
    auto* pending =
        new PendingReply{webkit_script_message_reply_ref(native), JSC_CONTEXT(g_object_ref(context))};
    // Reply sends exactly once, from whichever thread answers; the page is answered on the main thread.
    return Reply([pending](Reply::Outcome outcome) {
        auto task = [pending, outcome = std::move(outcome)] {
            pending->answer(outcome);
            delete pending;
        };
        // The destroy notify frees the heap-held std::function once the idle source goes, and the
        // callback returns G_SOURCE_REMOVE, so the task runs once.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(task)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    });
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* native,
                           gpointer data) {
    auto* link = static_cast<ViewLink*>(data);
    // A null result, from a value that has no JSON form, is parsed as empty text and rejected as
    // malformed.
    GCharPtr text(jsc_value_to_json(value, 0));
    // The Reply is created before parsing so that even a malformed message gets an answer.
    Reply reply = reply_for(native, jsc_value_get_context(value));
    BoundedJson message = parse_bounded_json(text ? text.get() : "");
    if (!message.ok()) {
        reply.reject("malformed message: " + message.error);
        // Returning TRUE tells WebKit the message was handled and that the reply will be answered.
        return TRUE;
    }
    if (!message.value.is_object()) {
        reply.reject("malformed message");
        return TRUE;
    }
    // The label comes from the manager the message arrived on, not from the message, so a page
    // cannot claim to be another window.
    link->bridge->handle_message(link->label, message.value, std::move(reply));
    return TRUE;
}

void add_script(WebKitUserContentManager* manager, const char* source, const char* world) {
    // A null world puts the script in the page's main world. Either way it is injected into the
    // top frame only, at document start, and only on kOwnPages.
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                 kOwnPages, nullptr)
              : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    // The manager keeps its own reference, so ours is dropped here.
    webkit_user_script_unref(script);
}

std::string text_field(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    // A missing or non-string field reads as empty: {"op":5} gives op "" and ends as "unknown
    // bridge operation".
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

PageBridge::PageBridge(Launcher& launcher, WindowOperation window_operation)
    : launcher_(launcher), window_operation_(std::move(window_operation)) {}

void PageBridge::set_command_handler(CommandHandler handler) {
    call_main([&] { handler_ = std::move(handler); });
}

WebKitUserContentManager* PageBridge::new_content_manager(const std::string& label) {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    // The handler lives in an isolated world: a page of another origin has no window.webkit to call it.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName,
                                                                           kBridgeWorld);
    add_script(manager, kScript_bridge_relay, kBridgeWorld);
    add_script(manager, kScript_bridge_page, nullptr);
    const std::string signal = std::string("script-message-with-reply-received::") + kHandlerName;
    // The ViewLink is freed by delete_view_link when the handler is disconnected, which includes
    // when the manager is finalized.
    g_signal_connect_data(manager, signal.c_str(), G_CALLBACK(on_script_message), new ViewLink{this, label},
                          delete_view_link, GConnectFlags(0));
    return manager;
}

void PageBridge::add_view(const std::string& label, WebKitWebView* view) {
    // A second view under the same label replaces the first, and events then reach only the newer
    // one.
    views_[label] = view;
}

void PageBridge::remove_view(const std::string& label) {
    views_.erase(label);
}

void PageBridge::handle_message(const std::string& label, const nlohmann::json& message, Reply reply) {
    const std::string op = text_field(message, "op");
    const std::string name = text_field(message, "name");
    // A missing "args" becomes an empty object; the value is copied so that it can be moved into
    // the command call.
    nlohmann::json args = message.contains("args") ? message["args"] : nlohmann::json::object();

    if (op == "invoke") {
        // The handler takes the Reply and decides itself when to answer.
        if (!handler_) return reply.reject("no command handler");
        // A command that fails on what it was given is rejected with "no reply" once its Reply goes.
        run_guarded("the page command " + name, [&] {
            handler_(CommandCall{name, std::move(args), label}, std::move(reply));
        });
        return;
    }
    if (op == "win") {
        if (!window_operation_(label, name)) return reply.reject("window operation failed: " + name);
        return reply.resolve(nullptr);
    }
    if (op == "open") {
        // If args is not an object or has no string "url", the empty string is what
        // is_openable_url is asked about.
        const std::string url = args.is_object() ? text_field(args, "url") : std::string();
        if (!is_openable_url(url)) return reply.reject("not allowed to open " + url);
        if (!launcher_.open_url(url)) return reply.reject("could not open " + url);
        return reply.resolve(nullptr);
    }
    reply.reject("unknown bridge operation: " + op);
}

void PageBridge::emit(const std::string& event, const nlohmann::json& payload) {
    // The event and payload are copied into the task because the caller's objects may be gone
    // before the main loop runs it.
    post_main([this, event, payload] { emit_on_main(nullptr, event, payload); });
}

void PageBridge::emit_to(const std::string& label, const std::string& event, const nlohmann::json& payload) {
    // The copied label lives inside the task, so the pointer handed to emit_on_main stays valid
    // for the whole call.
    post_main([this, label, event, payload] { emit_on_main(&label, event, payload); });
}

void PageBridge::emit_on_main(const std::string* label, const std::string& event,
                              const nlohmann::json& payload) {
    // Serialised once and sent unchanged to every matching view.
    const std::string text = dump_text({{"event", event}, {"payload", payload}});
    for (const auto& [view_label, view] : views_) {
        if (label && *label != view_label) continue;
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        // The JSON text goes in as the argument `m`, so it is never pasted into the script source.
        g_variant_dict_insert(&args, "m", "s", text.c_str());
        // Runs in the bridge world; a page that is not ours has no relay and the call just fails.
        webkit_web_view_call_async_javascript_function(
            view, "if (window.__vtRelay) window.__vtRelay.emit(m);", -1, g_variant_dict_end(&args),
            kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace vt::platform::gtk
