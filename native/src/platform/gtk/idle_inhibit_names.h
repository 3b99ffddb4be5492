#pragma once
// What the program's keep-awake inhibits carry, by which it tells them from other programs' inhibits
// in GNOME's session manager: its application name and this reason, whichever interface they went
// through (a screen saver that passes its inhibits on to the session manager keeps both).

#include <cstdint>

namespace vt::platform::gtk {

inline constexpr const char* kKeepAwakeReason = "A clock is on screen";

inline constexpr const char* kGnomeSessionName = "org.gnome.SessionManager";
inline constexpr const char* kGnomeSessionPath = "/org/gnome/SessionManager";
inline constexpr const char* kGnomeInhibitorInterface = "org.gnome.SessionManager.Inhibitor";
// The session manager's inhibit flag for "idle".
inline constexpr std::uint32_t kGnomeInhibitIdle = 8;

}  // namespace vt::platform::gtk
