/*
 * Gives each settings record one for_each_field overload that calls a visitor with each field's
 * JSON name and a reference to it, in declaration order. The Section concept accepts any type that
 * has such an overload. field_names, field_count, field_index and with_field_at all derive from
 * that one walk, so the positions they use match the lists. section_name gives the label that
 * messages use for a section that is neither an object nor an array.
 */
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <vector>

#include "state/records.h"
#include "state/settings.h"

// The field lists of the settings sections, in declaration order. The readers and all three
// writers walk these lists, so a field's JSON name, position and order live in one place.
namespace vt::fields {

// R may be Plain or const Plain, so readers passing a T& and writers passing a const T& share one
// list.
template <class R, class Plain>
concept RecordOf = std::same_as<std::remove_const_t<R>, Plain>;

template <RecordOf<General> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    // The visitor is called once per line; reordering these lines changes the indices that
    // field_index and with_field_at use for General.
    fn("autostart", r.autostart);
    fn("start_hidden", r.start_hidden);
    fn("close_to_tray", r.close_to_tray);
    fn("keep_awake", r.keep_awake);
    fn("lang", r.lang);
    fn("tray_time", r.tray_time);
    fn("notify", r.notify);
    fn("show_on_alarm", r.show_on_alarm);
    fn("auto_update", r.auto_update);
    fn("theme", r.theme);
}

template <RecordOf<Look> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("face", r.face);
    fn("name", r.name);
    fn("h24", r.h24);
    fn("sec", r.sec);
    fn("date", r.date);
    fn("tz", r.tz);
}

template <RecordOf<MonitorCfg> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("mode", r.mode);
    fn("same", r.same);
    fn("look", r.look);
}

template <RecordOf<Layout> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("on_start", r.on_start);
    fn("monitors", r.monitors);
}

template <RecordOf<Mini> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("on", r.on);
    fn("same", r.same);
    fn("look", r.look);
    fn("click_through", r.click_through);
    fn("opacity", r.opacity);
    fn("x", r.x);
    fn("y", r.y);
    fn("w", r.w);
    fn("h", r.h);
}

template <RecordOf<Fullscreen> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("enabled", r.enabled);
    fn("action", r.action);
}

template <RecordOf<Schedule> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("enabled", r.enabled);
    fn("off", r.off);
    fn("on", r.on);
    fn("days", r.days);
}

template <RecordOf<Saver> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("enabled", r.enabled);
    fn("idle_min", r.idle_min);
    fn("same", r.same);
    fn("look", r.look);
}

template <RecordOf<Widgets> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("sys", r.sys);
    fn("cpu", r.cpu);
    fn("mem", r.mem);
    fn("battery", r.battery);
    fn("net", r.net);
    fn("temp", r.temp);
    fn("media", r.media);
    fn("corner", r.corner);
    fn("scope", r.scope);
}

template <RecordOf<Shortcuts> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("main", r.main);
    fn("clocks", r.clocks);
    fn("mini", r.mini);
    fn("pomo", r.pomo);
    fn("timer", r.timer);
    fn("stop", r.stop);
    fn("next", r.next);
    fn("saver", r.saver);
}

template <RecordOf<Alarm> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("id", r.id);
    fn("h", r.h);
    fn("m", r.m);
    fn("label", r.label);
    fn("on", r.on);
    fn("days", r.days);
}

template <RecordOf<Timers> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("pomo_work", r.pomo_work);
    fn("pomo_break", r.pomo_break);
    fn("pomo_long", r.pomo_long);
    fn("pomo_rounds", r.pomo_rounds);
    fn("timer_min", r.timer_min);
    fn("sound", r.sound);
}

template <RecordOf<Settings> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    // Nested sections come first, with synced and changed last; changed is the stamp that
    // apply_settings sets from now_ms.
    fn("general", r.general);
    fn("look", r.look);
    fn("layout", r.layout);
    fn("mini", r.mini);
    fn("fullscreen", r.fullscreen);
    fn("schedule", r.schedule);
    fn("saver", r.saver);
    fn("widgets", r.widgets);
    fn("shortcuts", r.shortcuts);
    fn("alarms", r.alarms);
    fn("timers", r.timers);
    fn("synced", r.synced);
    fn("changed", r.changed);
}

template <RecordOf<Account> R, class Fn>
void for_each_field(R& r, Fn&& fn) {
    fn("token", r.token);
    fn("email", r.email);
    fn("nick", r.nick);
}

// A record with a field list; read as an object or an array, written as an object.
template <class T>
concept Section = requires(T& t) {
    // Only whether this call compiles matters, with a visitor taking any name and member; a type
    // with no overload here fails the concept.
    for_each_field(t, [](std::string_view, auto&) {});
};

// The name a message gives a section whose value is neither an object nor an array.
template <class T>
inline constexpr std::string_view section_name = "";
// Each specialisation names its record as "struct" and the type name; types not listed keep the
// empty default.
template <>
inline constexpr std::string_view section_name<Settings> = "struct Settings";
template <>
inline constexpr std::string_view section_name<General> = "struct General";
template <>
inline constexpr std::string_view section_name<Look> = "struct Look";
template <>
inline constexpr std::string_view section_name<Layout> = "struct Layout";
template <>
inline constexpr std::string_view section_name<MonitorCfg> = "struct MonitorCfg";
template <>
inline constexpr std::string_view section_name<Mini> = "struct Mini";
template <>
inline constexpr std::string_view section_name<Fullscreen> = "struct Fullscreen";
template <>
inline constexpr std::string_view section_name<Schedule> = "struct Schedule";
template <>
inline constexpr std::string_view section_name<Saver> = "struct Saver";
template <>
inline constexpr std::string_view section_name<Widgets> = "struct Widgets";
template <>
inline constexpr std::string_view section_name<Shortcuts> = "struct Shortcuts";
template <>
inline constexpr std::string_view section_name<Alarm> = "struct Alarm";
template <>
inline constexpr std::string_view section_name<Timers> = "struct Timers";
template <>
inline constexpr std::string_view section_name<Account> = "struct Account";

// The field names of T in declaration order, gathered once.
template <Section T>
const std::vector<std::string_view>& field_names() {
    // Built once per T on the first call; initialisation of a function-local static runs once even
    // when several threads call it, and later calls return the same vector.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        // A value-initialised record is walked only for its names; its field values are never
        // read.
        T probe{};
        // The views point at the string literals in for_each_field, which last for the whole
        // program, so the stored views never dangle.
        for_each_field(probe, [&](std::string_view name, auto&) { list.push_back(name); });
        return list;
    }();
    return names;
}

template <Section T>
std::size_t field_count() {
    // The number of fields of T, for example 3 for Account (token, email, nick).
    return field_names<T>().size();
}

// Position of the field named exactly `key` (byte for byte), or field_count<T>() for "skip".
template <Section T>
std::size_t field_index(std::string_view key) {
    const auto& names = field_names<T>();
    // Linear search; a key that is not found gives end minus begin, which is the count. For
    // Account, "email" gives 1 and "Email" gives 3, the skip value.
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), key) - names.begin());
}

// Calls fn with the field at `index` of r.
template <class R, class Fn>
void with_field_at(R& r, std::size_t index, Fn&& fn) {
    // Counts the fields as the walk visits them; every field is still visited, and only the one at
    // index reaches fn.
    std::size_t at = 0;
    for_each_field(r, [&](std::string_view name, auto& member) {
        // An index at or past the count calls fn for no field, so field_index's skip value does
        // nothing here.
        if (at++ == index) fn(name, member);
    });
}

}  // namespace vt::fields
