#pragma once
// Signal handlers that turn GTK and WebKit happenings into window events and policies.

#include "gtk_windows.h"

namespace vt::platform::gtk {

// `owner` is told when the window is destroyed.
void connect_window_signals(NativeWindow& w, GtkWindows& owner);
// Before the record goes away: no handler may see it afterwards.
void disconnect_window_signals(NativeWindow& w);

// Addresses a view may show: our own origin and about: pages. Everything else is refused.
bool is_own_address(std::string_view uri);

}  // namespace vt::platform::gtk
