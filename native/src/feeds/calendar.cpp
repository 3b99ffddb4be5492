/*
 * Decides from local wall-clock minutes which alarm rings and whether the schedule blanks the
 * clocks. Alarm days are weekday flags indexed from Sunday 0, and an alarm with no flag set is a
 * one-shot. The HH:MM strings of a schedule pass through a trimming, overflow-checked number
 * parser and are then compared as minutes since midnight.
 */
#include "feeds/calendar.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace vt::feeds {

namespace {

const std::string kSnoozeLabel = "⏰";

bool day_flag(const std::vector<bool>& days, int weekday) {
    // Weekdays past the end of the vector count as unset.
    return weekday >= 0 && static_cast<std::size_t>(weekday) < days.size() && days[weekday];
}

bool rings_once(const Alarm& alarm) {
    // An empty days vector also makes a one-shot.
    return std::none_of(alarm.days.begin(), alarm.days.end(), [](bool day) { return day; });
}

bool is_due(const Alarm& alarm, const LocalMinute& at) {
    return alarm.on && alarm.h == static_cast<std::uint32_t>(at.hour) &&
           alarm.m == static_cast<std::uint32_t>(at.minute) &&
           (rings_once(alarm) || day_flag(alarm.days, at.weekday));
}

// Unicode white space as UTF-8: ASCII space and controls, NEL, NBSP and the U+2000 block, the line
// and paragraph separators, U+202F, U+205F, U+3000 and U+1680.
std::size_t white_space_at(std::string_view text, std::size_t i) {
    static const std::string_view kWide[] = {"\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
                                             "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
                                             "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
                                             "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                             "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    // Needs i < text.size(); substr below clips a sequence cut short at the end, so that sequence
    // simply fails to match.
    char c = text[i];
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    for (std::string_view wide : kWide) {
        if (text.substr(i, wide.size()) == wide) return wide.size();
    }
    return 0;
}

std::string_view trim(std::string_view text) {
    while (!text.empty()) {
        std::size_t n = white_space_at(text, 0);
        if (n == 0) break;
        text.remove_prefix(n);
    }
    // Trailing: keep up to the end of the last byte that starts no white space. Continuation bytes
    // never match a white-space sequence, so stepping byte by byte is safe.
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = white_space_at(text, i);
        if (n != 0) {
            i += n;
        } else {
            end = ++i;
        }
    }
    return text.substr(0, end);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so the 64-bit sum never overflows on its own: "4294967296"
        // fails.
        if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

LocalMinute local_minute(std::int64_t now_ms) {
    tzset();
    std::time_t seconds = static_cast<std::time_t>(now_ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_hour, local.tm_min, local.tm_wday};
}

std::optional<Alarm> take_due_alarm(std::vector<Alarm>& alarms, const LocalMinute& at) {
    std::optional<Alarm> fired;
    auto due = std::find_if(alarms.begin(), alarms.end(), [&at](const Alarm& a) { return is_due(a, at); });
    if (due != alarms.end()) {
        fired = *due;
        // The copy is taken first, so the returned alarm still reads on; the erase below can move
        // elements and would leave `due` dangling.
        if (rings_once(*due)) due->on = false;
    }
    // A one-shot snooze that has just fired is removed here in the same call.
    std::erase_if(alarms, [](const Alarm& a) { return !a.on && a.label == kSnoozeLabel && rings_once(a); });
    return fired;
}

std::string alarm_title(std::string_view word, const Alarm& alarm) {
    char time[32];
    // h 7 and m 5 give "07:05"; the buffer holds two ten-digit numbers and the colon.
    std::snprintf(time, sizeof time, "%02u:%02u", alarm.h, alarm.m);
    return std::string(word) + " " + time;
}

std::optional<int> parse_hhmm(std::string_view text) {
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view minute_part = text.substr(colon + 1);
    // "07:30:15" keeps "30" and gives 450.
    minute_part = minute_part.substr(0, minute_part.find(':'));
    std::optional<std::uint32_t> hour = parse_u32(text.substr(0, colon));
    std::optional<std::uint32_t> minute = parse_u32(minute_part);
    if (!hour || !minute || *hour >= 24 || *minute >= 60) return std::nullopt;
    return static_cast<int>(*hour * 60 + *minute);
}

bool schedule_off(const Schedule& schedule, const LocalMinute& at) {
    if (!schedule.enabled) return false;
    std::optional<int> off = parse_hhmm(schedule.off);
    std::optional<int> on = parse_hhmm(schedule.on);
    // Equal times give no off period at all.
    if (!off || !on || *off == *on) return false;
    auto flag = [&schedule](int weekday) {
        // A weekday with no entry in days counts as an off day, so a short or empty list blanks
        // every day.
        return static_cast<std::size_t>(weekday) >= schedule.days.size() || schedule.days[weekday];
    };
    int now = at.hour * 60 + at.minute;
    // A same-day period, off 13:00 (780) and on 14:00 (840), is off for 780 <= now < 840 on a
    // flagged day.
    if (*off < *on) return *off <= now && now < *on && flag(at.weekday);
    if (now >= *off) return flag(at.weekday);
    // Across midnight, off 22:00 (1320) and on 07:00 (420): 23:00 checks today's flag and 03:00
    // yesterday's, so Monday (1) checks Sunday (0); 07:00 to 22:00 is never off.
    if (now < *on) return flag((at.weekday + 6) % 7);
    return false;
}

}  // namespace vt::feeds
