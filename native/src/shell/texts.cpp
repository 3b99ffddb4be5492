/*
 * Holds a fixed table of keys with English and Korean texts, looks texts up by key, and fills
 * placeholders in them. It also settles the interface language from the general setting or the
 * system's preferred languages. tr scans the table from the top and falls back to the key itself,
 * which lets start_failure pass causes that have no row. Both ui_lang forms only ever return "ko"
 * or "en". The one-argument form asks the platform only when the setting is neither.
 */
#include "shell/texts.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/locale.h"

namespace vt::shell {

namespace {

// One row: the lookup key and its two texts, all views of string literals, so the constexpr table
// needs no allocation.
struct Text {
    std::string_view key;
    std::string_view en;
    std::string_view ko;
};

// The first matching row wins, so a duplicate key would hide any later row. The last three rows
// use their English text as the key, so a raw cause string finds its Korean text.
constexpr std::array<Text, 29> kTexts{{
    {"open", "Open Vellumtide", "Vellumtide 열기"},
    {"clocks", "Monitor clocks", "모니터 시계"},
    {"mini", "Mini clock", "미니 시계"},
    {"through", "Mini clock click-through", "미니 시계 클릭 통과"},
    {"timers", "Timer", "타이머"},
    {"pomo", "Start Pomodoro", "뽀모도로 시작"},
    {"timer", "{n}-minute timer", "타이머 {n}분"},
    {"pause", "Pause / resume", "멈춤 / 계속"},
    {"stop", "Stop", "끝내기"},
    {"next", "Next design", "다음 디자인"},
    {"saver", "Start screen saver now", "화면보호기 지금 실행"},
    {"update", "Install update ({v})", "업데이트 설치 ({v})"},
    {"quit", "Quit", "종료"},
    {"time_up", "Time's up", "타이머가 끝났어요"},
    {"work_done", "Focus done. Take a break", "집중 시간이 끝났어요. 잠깐 쉬어요"},
    {"break_done", "Break over. Back to focus", "쉬는 시간이 끝났어요. 다시 집중해요"},
    {"alarm", "Alarm", "알람"},
    {"update_ready", "Version {v} is available. Install it from the tray menu or settings",
     "새 버전 {v}이(가) 있어요. 트레이 메뉴나 설정에서 설치할 수 있어요"},
    {"update_failed", "Version {v} could not start and was removed; this version stays in use",
     "버전 {v}을(를) 시작하지 못해 지웠어요. 지금 버전을 계속 사용해요"},
    {"still_running", "Vellumtide keeps running in the tray", "Vellumtide은 트레이에서 계속 실행 중이에요"},
    {"start_failed", "Vellumtide could not start", "Vellumtide을 시작하지 못했어요"},
    {"no_display", "no display to show the program on", "프로그램을 보여 줄 화면이 없어요"},
    {"no_tray", "the tray icon cannot be shown", "트레이 아이콘을 보여 줄 수 없어요"},
    {"settings_unsaved", "Settings cannot be saved: {v}", "설정을 저장할 수 없어요: {v}"},
    {"signin_unsaved", "Sign-in cannot be saved: {v}", "로그인을 저장할 수 없어요: {v}"},
    {"signout_unsaved", "Sign-out cannot be saved: {v}", "로그아웃을 저장할 수 없어요: {v}"},
    // The causes of a failed save that have texts of their own (save_error_cause).
    {"no space left on the disk", "no space left on the disk", "디스크에 남은 공간이 없어요"},
    {"file too large", "file too large", "파일이 크기 제한을 넘어요"},
    {"more than the file may hold", "more than the file may hold", "파일에 담을 수 있는 크기를 넘어요"},
}};

// The language code of a locale or language-tag name: the part before any territory, codeset
// or modifier ("ko_KR.UTF-8" -> "ko", "kok-IN" -> "kok"), lower-cased.
std::string language_code(std::string_view name) {
    // With no separator, find_first_of gives npos and substr keeps the whole name.
    std::size_t end = name.find_first_of("_-.@");
    std::string code(name.substr(0, end));
    // Going through unsigned char keeps tolower defined for bytes above 127. "KO-kr" gives "KO",
    // then "ko".
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return code;
}

}  // namespace

std::string tr(std::string_view lang, std::string_view key) {
    for (const Text& text : kTexts) {
        // Any lang other than exactly "ko" ("ko_KR", "KO", empty) gets the English text.
        if (text.key == key) return std::string(lang == "ko" ? text.ko : text.en);
    }
    return std::string(key);
}

std::string ui_lang(std::string_view general_lang, const std::vector<std::string>& preferred) {
    if (general_lang == "ko" || general_lang == "en") return std::string(general_lang);
    // Only the first preferred language counts: ["en_US", "ko_KR"] still gives "en", and an empty
    // list gives English.
    if (!preferred.empty() && language_code(preferred.front()) == "ko") return "ko";
    return "en";
}

std::string ui_lang(std::string_view general_lang) {
    // Checked here first so that a set language never queries the platform.
    if (general_lang == "ko" || general_lang == "en") return std::string(general_lang);
    return ui_lang(general_lang, platform::preferred_ui_languages());
}

std::string start_failure(std::string_view lang, std::string_view cause) {
    // A cause with no row comes through unchanged after the translated prefix.
    return tr(lang, "start_failed") + ": " + tr(lang, cause);
}

std::string fill(std::string text, std::string_view placeholder, std::string_view value) {
    // An empty placeholder would match at every position, so the text is returned as it is.
    if (placeholder.empty()) return text;
    // The search resumes past the inserted value, so a value that contains the placeholder is not
    // replaced again: filling "{v}" with "x{v}" in "a{v}" gives "ax{v}", and the next search
    // starts at 5 and stops.
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size())) {
        text.replace(at, placeholder.size(), value);
    }
    return text;
}

}  // namespace vt::shell
