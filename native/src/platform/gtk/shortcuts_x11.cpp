// Global shortcuts as passive key grabs on the X11 root window.
//
// Each combination is grabbed four times, with and without Caps Lock and Num Lock, so the locks do
// not matter. A grab another client holds fails with BadAccess, which the error trap catches.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "platform/loop.h"
#include "platform/shortcuts.h"

namespace vt::platform {

namespace {

struct Grab {
    KeyCode keycode = 0;
    unsigned mods = 0;  // X modifier mask without the lock bits
    bool operator<(const Grab& other) const {
        return std::pair(keycode, mods) < std::pair(other.keycode, other.mods);
    }
};

unsigned num_lock_mask(Display* display) {
    unsigned mask = 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (map == nullptr) return 0;
    KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    for (int mod = 0; mod < 8; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            if (num_lock != 0 && map->modifiermap[mod * map->max_keypermod + k] == num_lock) mask = 1u << mod;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

unsigned x_modifiers(unsigned modifiers) {
    unsigned mask = 0;
    if (modifiers & kControl) mask |= ControlMask;
    if (modifiers & kAlt) mask |= Mod1Mask;
    if (modifiers & kShift) mask |= ShiftMask;
    if (modifiers & kSuper) mask |= Mod4Mask;
    return mask;
}

class X11Shortcuts final : public Shortcuts {
public:
    X11Shortcuts() {
        GdkDisplay* gdk_display = gdk_display_get_default();
        if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) return;
        gdk_display_ = gdk_display;
        display_ = GDK_DISPLAY_XDISPLAY(gdk_display);
        root_ = gdk_get_default_root_window();
        num_lock_ = num_lock_mask(display_);
        // A held key then repeats as presses alone, without a release between them.
        XkbSetDetectableAutoRepeat(display_, True, nullptr);
        int event_base = 0;
        int error_base = 0;
        if (!XQueryExtension(display_, "XInputExtension", &input_opcode_, &event_base, &error_base))
            input_opcode_ = -1;
        gdk_window_add_filter(root_, &X11Shortcuts::filter, this);
        gdk_window_add_filter(nullptr, &X11Shortcuts::raw_filter, this);  // raw events name no window
    }

    ~X11Shortcuts() override {
        if (display_ == nullptr) return;
        unregister_all();
        gdk_window_remove_filter(root_, &X11Shortcuts::filter, this);
        gdk_window_remove_filter(nullptr, &X11Shortcuts::raw_filter, this);
    }

    void set_handler(Handler handler) override { handler_ = std::move(handler); }

    void unregister_all() override {
        if (display_ == nullptr) return;
        gdk_x11_display_error_trap_push(gdk_display_);
        for (const auto& [grab, id] : grabs_) ungrab(grab);
        gdk_x11_display_error_trap_pop_ignored(gdk_display_);
        grabs_.clear();
    }

    std::optional<Id> register_shortcut(const Accelerator& accelerator) override {
        if (display_ == nullptr) return std::nullopt;
        KeySym keysym = XStringToKeysym(accelerator.key.c_str());
        if (keysym == NoSymbol) return std::nullopt;
        Grab grab{XKeysymToKeycode(display_, keysym), x_modifiers(accelerator.modifiers)};
        if (grab.keycode == 0 || grabs_.count(grab) != 0) return std::nullopt;

        gdk_x11_display_error_trap_push(gdk_display_);
        for (unsigned locks : lock_variants()) {
            XGrabKey(display_, grab.keycode, grab.mods | locks, GDK_WINDOW_XID(root_), False, GrabModeAsync,
                     GrabModeAsync);
        }
        XSync(display_, False);
        if (gdk_x11_display_error_trap_pop(gdk_display_) != 0) {
            // Another client holds (part of) it: release what we did get.
            gdk_x11_display_error_trap_push(gdk_display_);
            ungrab(grab);
            gdk_x11_display_error_trap_pop_ignored(gdk_display_);
            return std::nullopt;
        }
        Id id = next_id_++;
        grabs_.emplace(grab, id);
        return id;
    }

private:
    std::array<unsigned, 4> lock_variants() const { return {0u, LockMask, num_lock_, LockMask | num_lock_}; }

    void ungrab(const Grab& grab) {
        for (unsigned locks : lock_variants()) {
            XUngrabKey(display_, grab.keycode, grab.mods | locks, GDK_WINDOW_XID(root_));
        }
    }

    // While a grabbed key is down the keyboard stays grabbed, so its release reaches us whatever
    // modifiers were let go first: releases are matched by key alone. Xwayland ends the grab without
    // the release where the compositor takes the keyboard from the window that had it while the key
    // is down (the clocks' shortcut closing a focused clock): it lets go of the key there unseen, and
    // the real release goes to the next window. The key's raw release, which the X server tells every
    // client that asks, still comes; the keyboard's repeats and the keys let go unseen give none.
    static GdkFilterReturn filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11Shortcuts*>(data);
        auto* event = static_cast<XEvent*>(native);
        auto keycode = static_cast<KeyCode>(event->xkey.keycode);
        if (event->type == KeyPress) {
            unsigned mods = event->xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
            auto found = self->grabs_.find(Grab{keycode, mods});
            if (found == self->grabs_.end()) return GDK_FILTER_CONTINUE;
            if (self->held_.empty()) self->watch_releases(true);
            self->held_[keycode] = found->second;
            self->report(found->second, KeyState::pressed);
            return GDK_FILTER_REMOVE;
        }
        if (event->type == KeyRelease) {
            bool ours = self->held_.count(keycode) != 0;
            self->release(keycode);
            return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
        }
        return GDK_FILTER_CONTINUE;
    }

    static GdkFilterReturn raw_filter(GdkXEvent* native, GdkEvent*, gpointer data) {
        auto* self = static_cast<X11Shortcuts*>(data);
        const auto* event = static_cast<XEvent*>(native);
        if (event->type == GenericEvent && event->xcookie.extension == self->input_opcode_ &&
            event->xcookie.evtype == XI_RawKeyRelease && event->xcookie.data != nullptr)
            self->release(static_cast<KeyCode>(static_cast<const XIRawEvent*>(event->xcookie.data)->detail));
        return GDK_FILTER_CONTINUE;
    }

    // The first of the key's releases, core or raw, ends its press.
    void release(KeyCode keycode) {
        auto held = held_.find(keycode);
        if (held == held_.end()) return;
        Id id = held->second;
        held_.erase(held);
        if (held_.empty()) watch_releases(false);
        report(id, KeyState::released);
    }

    // Raw releases are asked for only while a shortcut's key is down, so the program is not woken by
    // the rest of the typing. The selection is added to what the root's other selections of the
    // master devices hold (GDK's own).
    void watch_releases(bool on) {
        if (input_opcode_ < 0) return;
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
        int count = 0;
        XIEventMask* selected = XIGetSelectedEvents(display_, GDK_WINDOW_XID(root_), &count);
        for (int i = 0; i < count; ++i) {
            if (selected[i].deviceid != XIAllMasterDevices) continue;
            std::copy_n(selected[i].mask, std::min<std::size_t>(selected[i].mask_len, bits.size()),
                        bits.begin());
        }
        if (selected != nullptr) XFree(selected);
        if (on) {
            XISetMask(bits.data(), XI_RawKeyRelease);
        } else {
            XIClearMask(bits.data(), XI_RawKeyRelease);
        }
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
        XISelectEvents(display_, GDK_WINDOW_XID(root_), &mask, 1);
    }

    void report(Id id, KeyState state) {
        if (handler_) run_guarded("a global shortcut", [&] { handler_(id, state); });
    }

    GdkDisplay* gdk_display_ = nullptr;
    Display* display_ = nullptr;
    GdkWindow* root_ = nullptr;
    unsigned num_lock_ = 0;
    int input_opcode_ = -1;  // the XInput extension's major opcode
    std::map<Grab, Id> grabs_;
    std::map<KeyCode, Id> held_;
    Id next_id_ = 1;
    Handler handler_;
};

}  // namespace

std::unique_ptr<Shortcuts> make_x11_shortcuts() {
    return std::make_unique<X11Shortcuts>();
}

}  // namespace vt::platform
