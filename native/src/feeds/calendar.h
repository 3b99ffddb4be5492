#pragma once
// Alarms and the on/off schedule: what the local wall clock decides.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/settings.h"

namespace vt::feeds {

struct LocalMinute {
    int hour = 0;     // 0-23
    int minute = 0;   // 0-59
    int weekday = 0;  // Sunday 0 to Saturday 6
};

// The local time of a now_ms value in the computer's time zone as it is now: the zone is read again
// on every call, so a change of zone takes effect at the next reading.
LocalMinute local_minute(std::int64_t now_ms);

// Of the alarms due at `at`, the first in list order, copied; a one-shot one is switched off in the
// list. Then every switched-off one-shot snooze alarm (label "⏰") leaves the list, whether or not
// anything fired.
std::optional<Alarm> take_due_alarm(std::vector<Alarm>& alarms, const LocalMinute& at);

// "<word> HH:MM", such as "Alarm 07:05".
std::string alarm_title(std::string_view word, const Alarm& alarm);

// "HH:MM" as minutes since midnight: white space around either number and a leading "+" are
// allowed, anything after a second ":" is ignored; none when malformed or out of range.
std::optional<int> parse_hhmm(std::string_view text);

// Whether the schedule blanks the clocks at `at`. An off period that spans midnight counts as the
// day it began on.
bool schedule_off(const Schedule& schedule, const LocalMinute& at);

}  // namespace vt::feeds
