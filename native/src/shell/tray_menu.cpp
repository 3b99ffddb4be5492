/*
 * Pure formatting, with no locks or platform calls. tray_menu turns a TrayMenuState into the
 * ordered entry list, and tray_tooltip turns a timer snapshot or a local time into one line. Small
 * helpers build entries and pad numbers, while the time helpers do the rounding and the 12- or
 * 24-hour choice.
 */
#include "shell/tray_menu.h"

#include <algorithm>

#include "shell/texts.h"

namespace vt::shell {

namespace {

using platform::MenuEntry;
using Kind = MenuEntry::Kind;

MenuEntry item(const std::string& id, std::string text) {
    return MenuEntry{Kind::item, id, std::move(text), true, false, {}};
}

MenuEntry check(const std::string& id, std::string text, bool checked, bool enabled = true) {
    return MenuEntry{Kind::check, id, std::move(text), enabled, checked, {}};
}

MenuEntry separator() {
    return MenuEntry{Kind::separator, "", "", true, false, {}};
}

// 5 gives "05"; numbers of two or more digits are left as they are.
std::string two_digits(long long n) {
    std::string digits = std::to_string(n);
    return digits.size() < 2 ? "0" + digits : digits;
}

std::string time_left(const TooltipTimer& timer, std::int64_t now_ms) {
    // A paused timer keeps its remaining milliseconds in left; a running one counts down to end.
    std::int64_t remaining = timer.paused ? timer.left : timer.end - now_ms;
    // Floors at zero and rounds up to whole seconds: 61001 ms gives 62 s, shown as "01:02", and an
    // overdue timer shows "00:00".
    long long s = (std::max<std::int64_t>(remaining, 0) + 999) / 1000;
    if (s < 3600) return two_digits(s / 60) + ":" + two_digits(s % 60);
    // From an hour up the hours are unpadded: 3725 s gives "1:02:05".
    return std::to_string(s / 3600) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
}

std::string timer_mark(const TooltipTimer& timer) {
    // Any kind other than "pomo" gets the stopwatch mark; pomo phases other than "work" share the
    // hollow mark.
    if (timer.kind != "pomo") return "⏱ ";
    return timer.phase == "work" ? "● " : "◌ ";
}

std::string clock_text(bool h24, const std::tm& local) {
    if (h24) return two_digits(local.tm_hour) + ":" + two_digits(local.tm_min);
    // Hours 0 and 12 both show as 12 and 13:05 gives "1:05", with no AM/PM marker.
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    return std::to_string(hour) + ":" + two_digits(local.tm_min);
}

}  // namespace

std::vector<MenuEntry> tray_menu(const TrayMenuState& state) {
    const std::string& lang = state.lang;
    MenuEntry timers{Kind::submenu, "timers", tr(lang, "timers"), true, false, {}};
    timers.children = {
        item("pomo", tr(lang, "pomo")),
        item("timer", fill(tr(lang, "timer"), "{n}", std::to_string(state.timer_min))),
        item("pause", tr(lang, "pause")),
        item("stop", tr(lang, "stop")),
    };
    std::vector<MenuEntry> menu{
        item("open", tr(lang, "open")),
        separator(),
        check("clocks", tr(lang, "clocks"), state.clocks),
        check("mini", tr(lang, "mini"), state.mini_on),
        check("through", tr(lang, "through"), state.click_through, state.mini_on),
        separator(),
        std::move(timers),
        item("next", tr(lang, "next")),
        item("saver", tr(lang, "saver")),
        separator(),
    };
    // The update entry appears only when a version is pending, just before quit.
    if (state.update) menu.push_back(item("update", fill(tr(lang, "update"), "{v}", *state.update)));
    menu.push_back(item("quit", tr(lang, "quit")));
    return menu;
}

std::string tray_tooltip(bool h24, const std::optional<TooltipTimer>& timer, std::int64_t now_ms,
                         const std::tm& local) {
    std::string text = "Vellumtide · ";
    if (timer) return text + timer_mark(*timer) + time_left(*timer, now_ms);
    return text + clock_text(h24, local);
}

}  // namespace vt::shell
