#pragma once
// The named actions shared by the tray menu, the global shortcuts and the pages.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "shell/services.h"
#include "state/records.h"
#include "state/settings.h"

namespace vt::shell {

// Runs the action `name` (compared whole and case-sensitively; other names do nothing), then
// rebuilds the tray menu. False when the change of the settings it would make was refused, their
// file passing its bound (change_settings).
bool act(Shell& shell, std::string_view name);

// The position of `face` among the built-in faces.
std::optional<std::size_t> face_index(std::string_view face);
// The built-in face after `face`, wrapping round; "minimal" for anything that is not built in.
std::string next_face(std::string_view face);

// Pauses a running timer (keeping what is left, never below 0) or resumes a paused one.
void toggle_pause(TimerState& timer, std::int64_t now_ms);

// The one-shot alarm that snoozes `ringing`: at `later` (the local time 5 minutes on), labelled
// like the ringing or "⏰", with id `now_ms`.
Alarm snooze_alarm(const RingState& ringing, std::int64_t now_ms, const std::tm& later);

}  // namespace vt::shell
