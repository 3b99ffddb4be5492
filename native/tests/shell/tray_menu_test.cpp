/*
 * Checks the tray menu built from a TrayMenuState and the tray tooltip text. The menu is flattened
 * by outline into one string, so each whole structure is compared at once: ids, texts, check
 * marks, disabled entries and the timer submenu. The tooltip cases cover the 12- and 24-hour clock
 * text and the countdown of a running or paused timer.
 */
#include "shell/tray_menu.h"

#include <gtest/gtest.h>

namespace vt::shell {
namespace {

using platform::MenuEntry;
using Kind = MenuEntry::Kind;

// "id:text" per entry, "-" for separators, children in brackets; "(off)" and "[x]" mark state.
std::string outline(const std::vector<MenuEntry>& menu) {
    std::string out;
    for (const MenuEntry& e : menu) {
        // Entries are joined with " | ", and submenus are outlined recursively inside braces.
        if (!out.empty()) out += " | ";
        if (e.kind == Kind::separator) {
            out += "-";
            continue;
        }
        out += e.id + ":" + e.text;
        if (e.kind == Kind::check) out += e.checked ? " [x]" : " [ ]";
        if (!e.enabled) out += " (off)";
        if (e.kind == Kind::submenu) out += " {" + outline(e.children) + "}";
    }
    return out;
}

TEST(TrayMenu, EnglishWithClocksOnAndNoUpdate) {
    // The fields are, in order: language, monitor clocks on, mini clock on, click-through, timer
    // minutes and pending update version. With the mini clock off the click-through entry is
    // disabled, and with no version there is no update entry.
    TrayMenuState state{"en", true, false, true, 10, std::nullopt};
    EXPECT_EQ(
        outline(tray_menu(state)),
        "open:Open Vellumtide | - | clocks:Monitor clocks [x] | mini:Mini clock [ ] | "
        "through:Mini clock click-through [x] (off) | - | "
        "timers:Timer {pomo:Start Pomodoro | timer:10-minute timer | pause:Pause / resume | stop:Stop} | "
        "next:Next design | saver:Start screen saver now | - | quit:Quit");
}

TEST(TrayMenu, KoreanWithMiniOnAndAPendingUpdate) {
    // A pending version adds an update entry just above quit, with the version in its text.
    TrayMenuState state{"ko", false, true, false, 0, std::string("0.2.0")};
    EXPECT_EQ(outline(tray_menu(state)),
              "open:Vellumtide 열기 | - | clocks:모니터 시계 [ ] | mini:미니 시계 [x] | "
              "through:미니 시계 클릭 통과 [ ] | - | "
              "timers:타이머 {pomo:뽀모도로 시작 | timer:타이머 0분 | pause:멈춤 / 계속 | stop:끝내기} | "
              "next:다음 디자인 | saver:화면보호기 지금 실행 | - | update:업데이트 설치 (0.2.0) | quit:종료");
}

TEST(TrayTooltip, FollowsTheClockOrTheRunningTimer) {
    std::tm morning{};
    morning.tm_hour = 9;
    morning.tm_min = 5;
    std::tm evening = morning;
    evening.tm_hour = 21;
    std::tm after_midnight{};
    after_midnight.tm_min = 30;
    std::tm noon{};
    noon.tm_hour = 12;
    const std::int64_t now = 1'000'000;
    const auto running = [now](std::string kind, std::string phase, std::int64_t left) {
        // The fields are kind, phase, end time in ms, remaining ms while paused, and the paused
        // flag; a running timer ends left ms after now.
        return TooltipTimer{std::move(kind), std::move(phase), now + left, 0, false};
    };
    struct Case {
        bool h24;
        std::optional<TooltipTimer> timer;
        std::tm local;
        std::string expected;
    };
    // In 12-hour form 21:05 reads 9:05, 0:30 reads 12:30 and noon stays 12:00, none with the
    // leading zero the 24-hour form keeps. Remaining time rounds up to whole seconds and stops at
    // zero: 6200 ms shows 00:07, 1 ms shows 00:01 and a past end shows 00:00. 3'599'001 ms rounds
    // up to 3600 s and so gains an unpadded hour field, while 3'599'000 ms stays in minutes and
    // seconds. A pomo work phase shows ●, a break or long phase ◌, a plain timer ⏱.
    const std::vector<Case> cases = {
        {true, std::nullopt, morning, "Vellumtide · 09:05"},
        {false, std::nullopt, morning, "Vellumtide · 9:05"},
        {false, std::nullopt, evening, "Vellumtide · 9:05"},
        {false, std::nullopt, after_midnight, "Vellumtide · 12:30"},
        {false, std::nullopt, noon, "Vellumtide · 12:00"},
        {true, running("pomo", "work", 1'499'000), morning, "Vellumtide · ● 24:59"},
        {true, running("timer", "work", 6'200), morning, "Vellumtide · ⏱ 00:07"},
        {true, running("timer", "work", -5'000), morning, "Vellumtide · ⏱ 00:00"},
        {true, running("timer", "work", 0), morning, "Vellumtide · ⏱ 00:00"},
        {true, running("timer", "work", 1), morning, "Vellumtide · ⏱ 00:01"},
        {true, running("timer", "work", 36'903'000), morning, "Vellumtide · ⏱ 10:15:03"},
        {true, running("timer", "work", 3'600'000), morning, "Vellumtide · ⏱ 1:00:00"},
        {true, running("timer", "work", 3'599'001), morning, "Vellumtide · ⏱ 1:00:00"},
        {true, running("timer", "work", 3'599'000), morning, "Vellumtide · ⏱ 59:59"},
        {true, running("pomo", "long", 60'000), morning, "Vellumtide · ◌ 01:00"},
        {true, running("pomo", "break", 60'000), morning, "Vellumtide · ◌ 01:00"},
        {true, TooltipTimer{"pomo", "work", 0, 61'000, true}, morning, "Vellumtide · ● 01:01"},  // paused
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tray_tooltip(c.h24, c.timer, now, c.local), c.expected) << c.expected;
    }
}

}  // namespace
}  // namespace vt::shell
