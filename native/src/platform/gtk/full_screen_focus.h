#pragma once
// Full-screen face windows lie over every window and panel of their monitor (window_build.cpp), yet the
// program's main window, opened or chosen on that monitor, must come over them. Only a change of the
// active window counts: a main window that was active before a clock came stays under it. The mini clock,
// floating on top, stays over the clocks. The screen saver lies over everything and takes the keyboard,
// which goes back where it was once the saver ends.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vt::platform::gtk {

struct NativeWindow;

class FullScreenFocus {
public:
    // `windows` lists the program's windows whenever the active window changes.
    explicit FullScreenFocus(std::function<std::vector<NativeWindow*>()> windows);
    ~FullScreenFocus();
    FullScreenFocus(const FullScreenFocus&) = delete;
    FullScreenFocus& operator=(const FullScreenFocus&) = delete;

    // Main thread: the program shows or focuses `w` for the user.
    void bring_forward(NativeWindow& w);
    // Main thread: `w` has been mapped.
    void mapped(NativeWindow& w);
    // Main thread: the clock `w` has been lifted over the panels again.
    void lifted(NativeWindow& w);
    // Main thread: `w`, mapped all along, has asked for full screen again after the program took it out.
    void full_screen_again(NativeWindow& w);
    // Main thread: the program has hidden `w`.
    void hidden(NativeWindow& w);
    // Main thread: `w` has been destroyed and is no longer listed.
    void gone(const NativeWindow& w);
    // Main thread: `w` has been built and is not yet shown.
    void built(NativeWindow& w);

private:
    static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
    static gboolean forget_replaced_under(gpointer self);
    void come_forward(NativeWindow& w);
    void follow_active_window();
    void give_way_to(NativeWindow* main);
    void give_focus_back(const std::vector<NativeWindow*>& windows, unsigned long active);
    void keep_floating_over(NativeWindow& clock);
    bool keep_under_lifted(NativeWindow& clock);
    NativeWindow* lifted_window(const std::vector<NativeWindow*>& windows) const;
    void cover_screen(NativeWindow& saver);

    std::function<std::vector<NativeWindow*>()> windows_;
    unsigned long active_ = 0;             // the X id of the active window last seen, 0 for none
    std::string lifted_;                   // the label of the window lifted into the clocks' layer, if any
    std::vector<std::string> focus_back_;  // the clocks a closed lifted window lay over, to take the focus
    // While the saver is shown: the label of the program's window that had the focus before, if any.
    std::optional<std::string> focus_before_saver_;
    std::string focus_after_saver_;  // once the saver has gone: that window, until the focus moves
    // A clock under the main window just destroyed: one built with its label in the same step of the main
    // loop replaces it (a clock built anew on its monitor) and stays under the main window too.
    std::string replaced_under_;
    unsigned replaced_under_source_ = 0;
};

}  // namespace vt::platform::gtk
