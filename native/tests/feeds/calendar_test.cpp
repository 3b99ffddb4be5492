/*
 * Checks the calendar helpers. parse_hhmm turns "H:M" text into minutes after midnight, and
 * schedule_off decides whether an off period covers a local minute. take_due_alarm fires one alarm
 * and updates the list, alarm_title formats a title, and local_minute converts epoch milliseconds
 * in the process's time zone. Small builders keep each case down to the fields that matter.
 */
#include "feeds/calendar.h"

#include <gtest/gtest.h>

#include "feed_fixture.h"

namespace vt::feeds {
namespace {

TEST(ParseHhmm, ReadsHoursAndMinutesAndRefusesTheRest) {
    struct Case {
        const char* text;
        std::optional<int> minutes;
    };
    // Surrounding spaces, including non-breaking and ideographic ones, and a leading '+' are
    // accepted, and anything after a second colon is ignored, so 7:05 gives 7 × 60 + 5 = 425. An
    // hour of 24 or more, a minute of 60 or more, a sign other than '+', a missing part, no colon,
    // a non-digit or a huge hour gives nullopt.
    const Case cases[] = {
        {"07:30", 450},
        {" 7 : 5 ", 425},
        {"+7:05", 425},
        {"7:30:59", 450},
        {"00:00", 0},
        {"23:59", 1439},
        {"\u00a07:05\u3000", 425},
        {"24:00", std::nullopt},
        {"07:60", std::nullopt},
        {"-1:00", std::nullopt},
        {":30", std::nullopt},
        {"0730", std::nullopt},
        {"+:30", std::nullopt},
        {"7:", std::nullopt},
        {"7:3a", std::nullopt},
        {"4294967296:00", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(parse_hhmm(c.text), c.minutes) << c.text;
}

// Builds an enabled schedule, with all seven day flags set by default.
Schedule schedule(const char* off, const char* on, std::vector<bool> days = std::vector<bool>(7, true)) {
    return Schedule{true, off, on, std::move(days)};
}

TEST(ScheduleOff, FollowsTheDayItBeganOnAcrossMidnight) {
    // Day flags are indexed by weekday as local_minute reports it: 5 is Friday, 6 is Saturday, so
    // 0 is Sunday.
    const std::vector<bool> friday_only = {false, false, false, false, false, true, false};
    struct Case {
        Schedule schedule;
        LocalMinute at;
        bool off;
    };
    // LocalMinute is {hour, minute, weekday}. The off period runs from the off time up to, but not
    // including, the on time, and an overnight period is judged by the day it began on. Times
    // parse_hhmm rejects, such as 24:00 and 2300, never turn the screen off.
    const Case cases[] = {
        {schedule("23:00", "07:00", friday_only), {23, 30, 5}, true},   // Friday night
        {schedule("23:00", "07:00", friday_only), {1, 0, 6}, true},     // Saturday morning: Friday's flag
        {schedule("23:00", "07:00", friday_only), {23, 30, 6}, false},  // Saturday night
        {schedule("23:00", "07:00", friday_only), {7, 0, 6}, false},    // on time itself is on
        {schedule("23:00", "07:00", friday_only), {12, 0, 5}, false},   // between on and off
        {schedule("00:00", "07:00"), {6, 59, 1}, true},
        {schedule("00:00", "07:00"), {7, 0, 1}, false},
        {schedule("09:00", "17:00", {true, false}), {10, 0, 1}, false},  // Monday's flag is clear
        {schedule("09:00", "17:00", {true, false}), {10, 0, 4}, true},   // past the list's end counts as set
        {schedule("07:00", "07:00"), {7, 0, 1}, false},                  // off equal to on: never
        {schedule("24:00", "07:00"), {3, 0, 1}, false},
        {schedule("2300", "07:00"), {3, 0, 1}, false},
        {Schedule{false, "00:00", "23:59", {}}, {3, 0, 1}, false},  // switched off
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schedule_off(c.schedule, c.at), c.off)
            << c.schedule.off << "-" << c.schedule.on << " at " << c.at.hour << ":" << c.at.minute << " day "
            << c.at.weekday;
    }
}

// Alarm fields in order are id, hour, minute, label, on and days. The label and on flag are
// optional here.
Alarm alarm(std::uint64_t id, std::uint32_t h, std::uint32_t m, std::vector<bool> days,
            std::string label = "", bool on = true) {
    return Alarm{id, h, m, std::move(label), on, std::move(days)};
}

TEST(TakeDueAlarm, FirstMatchInListOrderByWeekdayOrOnce) {
    const std::vector<bool> none(7, false);
    const std::vector<bool> mondays = {false, true, false, false, false, false, false};
    // Unlike schedule days, a weekday past the end of an alarm's list counts as not set. So at
    // 07:05 on Monday (weekday 1), alarm 1 is off, alarm 2 does not match, and alarm 3 is the
    // first match.
    std::vector<Alarm> alarms = {
        alarm(1, 7, 5, mondays, "", false),  // off
        alarm(2, 7, 5, {true, false}),       // Monday is past the list's end: not set
        alarm(3, 7, 5, mondays, "weekly"),
        alarm(4, 7, 5, none, "once"),
    };
    // Hour and minute must match exactly. The fired alarm is returned by value.
    std::optional<Alarm> fired = take_due_alarm(alarms, {7, 5, 1});
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->id, 3u);
    EXPECT_TRUE(alarms[2].on);  // weekly stays on
    EXPECT_TRUE(alarms[3].on);  // only the first match fires

    // No weekly alarm matches on Tuesday, so the alarm with no days set fires as a one-shot and is
    // switched off in the list.
    EXPECT_EQ(take_due_alarm(alarms, {7, 5, 2})->id, 4u);  // Tuesday: the one-shot
    EXPECT_FALSE(alarms[3].on);
    EXPECT_EQ(alarms.size(), 4u);  // a switched-off one-shot with its own label stays
    // With every alarm either off or not set for Wednesday, nothing fires. At any other minute
    // nothing fires either.
    EXPECT_FALSE(take_due_alarm(alarms, {7, 5, 3}));
    EXPECT_FALSE(take_due_alarm(alarms, {7, 6, 1}));
}

TEST(TakeDueAlarm, ASnoozeAlarmLeavesTheListInThePassItFires) {
    const std::vector<bool> none(7, false);
    // All three share the ⏰ label. Only the first is on, and it is due at 08:00.
    std::vector<Alarm> alarms = {alarm(1, 8, 0, none, "⏰"), alarm(2, 9, 0, none, "⏰", false),
                                 alarm(3, 9, 0, {true, true, true, true, true, true, true}, "⏰", false)};
    // Firing the ⏰ one-shot removes it and the switched-off ⏰ one-shot in the same pass. The
    // switched-off ⏰ alarm with days set is kept.
    std::optional<Alarm> fired = take_due_alarm(alarms, {8, 0, 0});
    ASSERT_TRUE(fired);
    EXPECT_EQ(fired->label, "⏰");
    ASSERT_EQ(alarms.size(), 1u);  // both off snoozes gone, the weekly one kept
    EXPECT_EQ(alarms[0].id, 3u);
}

// Hour and minute are zero-padded to two digits and joined to the given prefix with one space.
TEST(AlarmTitle, TwoDigitHourAndMinute) {
    EXPECT_EQ(alarm_title("Alarm", alarm(1, 7, 5, {})), "Alarm 07:05");
    EXPECT_EQ(alarm_title("알람", alarm(1, 23, 59, {})), "알람 23:59");
}

TEST(LocalMinute, FollowsAChangeOfTheComputersZone) {
    // Epoch milliseconds that the test reads as Friday 23:30 in UTC. The same instant is checked
    // in two zones.
    const std::int64_t friday_2330_utc = 1'797'031'800'000;
    // use_time_zone sets TZ and calls tzset, so local_minute has to pick up the zone at each call
    // for the second check to pass.
    testing::use_time_zone("UTC");
    LocalMinute utc = local_minute(friday_2330_utc);
    EXPECT_EQ(utc.hour, 23);
    EXPECT_EQ(utc.minute, 30);
    EXPECT_EQ(utc.weekday, 5);
    testing::use_time_zone("Asia/Seoul");  // UTC+9: Saturday 08:30
    LocalMinute seoul = local_minute(friday_2330_utc);
    EXPECT_EQ(seoul.hour, 8);
    EXPECT_EQ(seoul.weekday, 6);
    // Restores UTC so later tests in the process see the zone they assume.
    testing::use_time_zone("UTC");
}

}  // namespace
}  // namespace vt::feeds
