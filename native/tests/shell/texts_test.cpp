/*
 * Tests how the shell picks and renders its interface language. Environment variables become a
 * list of preferred languages, and that list together with the setting chooses "ko" or "en". The
 * chosen code then selects texts from the table, with placeholders filled in. The same preferred
 * list also yields a language tag for the engine, and the startup error message runs through the
 * whole chain.
 */
#include "shell/texts.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "platform/locale.h"

namespace vt::shell {
namespace {

TEST(Texts, GivesTheKeysTextInTheChosenLanguage) {
    EXPECT_EQ(tr("ko", "quit"), "종료");
    EXPECT_EQ(tr("en", "quit"), "Quit");
    EXPECT_EQ(tr("de", "quit"), "Quit");  // any other code is English
    // Placeholders such as {n} stay in the looked-up text until fill replaces them.
    EXPECT_EQ(tr("en", "timer"), "{n}-minute timer");
    EXPECT_EQ(tr("ko", "update_ready"), "새 버전 {v}이(가) 있어요. 트레이 메뉴나 설정에서 설치할 수 있어요");
}

TEST(Texts, UnknownKeysComeBackUnchanged) {
    // Lookup is by exact key: "Quit" is not the key "quit", so it comes back as given.
    EXPECT_EQ(tr("en", "Quit"), "Quit");
    EXPECT_EQ(tr("ko", "no_such_key"), "no_such_key");
    EXPECT_EQ(tr("ko", ""), "");
}

TEST(Texts, FillReplacesEveryPlaceholder) {
    EXPECT_EQ(fill("{n}-minute timer", "{n}", "25"), "25-minute timer");
    EXPECT_EQ(fill("{v} and {v}", "{v}", "1.2.0"), "1.2.0 and 1.2.0");
    EXPECT_EQ(fill("no placeholder", "{v}", "x"), "no placeholder");
}

TEST(UiLang, SettingWinsThenTheFirstPreferredLanguage) {
    struct Case {
        std::string setting;
        std::vector<std::string> preferred;
        std::string expected;
    };
    // A setting of exactly "ko" or "en" wins. Anything else, including "auto", "KO" and "ja",
    // falls to the first preferred language. That language reads Korean only when its language
    // part, before any region or codeset, is ko in any case; "kok" is not. Every other case, and
    // an empty list, gives en.
    const std::vector<Case> cases = {
        {"ko", {"en_US.UTF-8"}, "ko"},   {"en", {"ko_KR.UTF-8"}, "en"},
        {"auto", {"ko_KR.UTF-8"}, "ko"}, {"auto", {"ko"}, "ko"},
        {"auto", {"KO-KR"}, "ko"},       {"KO", {"en_US"}, "en"},  // only exactly "ko" or "en" is a choice
        {"ja", {"ko_KR"}, "ko"},         {"auto", {"en_US.UTF-8"}, "en"},
        {"auto", {"ja_JP"}, "en"},       {"auto", {"de_DE@euro"}, "en"},
        {"auto", {"kok_IN"}, "en"},                                           // Konkani is not Korean
        {"auto", {"kok"}, "en"},         {"auto", {"en_US", "ko_KR"}, "en"},  // only the first counts
        {"auto", {"C"}, "en"},           {"auto", {}, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui_lang(c.setting, c.preferred), c.expected)
            << c.setting << " / " << (c.preferred.empty() ? "" : c.preferred.front());
    }
}

TEST(PreferredLanguages, LanguageListFirstThenTheLocaleVariables) {
    using Env = std::map<std::string, std::string>;
    const auto read = [](const Env& env) {
        // Unset variables read as nullptr, as getenv reports them.
        return platform::preferred_ui_languages([&env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
    };
    EXPECT_EQ(read({{"LANGUAGE", "ko:en"}, {"LANG", "en_US.UTF-8"}}), (std::vector<std::string>{"ko", "en"}));
    // An empty LANGUAGE is skipped. Of the locale variables only the first set one is used, taken
    // whole with its codeset.
    EXPECT_EQ(read({{"LANGUAGE", ""}, {"LC_ALL", "ko_KR.UTF-8"}, {"LANG", "en_US"}}),
              (std::vector<std::string>{"ko_KR.UTF-8"}));
    EXPECT_EQ(read({{"LC_MESSAGES", "ja_JP"}, {"LANG", "ko_KR"}}), (std::vector<std::string>{"ja_JP"}));
    EXPECT_EQ(read({{"LANG", "ko_KR"}}), (std::vector<std::string>{"ko_KR"}));
    // LANGUAGE is split on colons and empty pieces are dropped.
    EXPECT_EQ(read({{"LANGUAGE", "::de:"}}), (std::vector<std::string>{"de"}));
    EXPECT_TRUE(read({}).empty());
}

// Before the settings are read there is no choice ("" or "auto"): the locale variables decide, LC_ALL
// over LC_MESSAGES over LANG, and anything but Korean reads English.
TEST(StartFailure, FollowsTheSystemLanguageUntilTheSettingsChoose) {
    using Env = std::map<std::string, std::string>;
    const std::string english = "Vellumtide could not start: no display to show the program on";
    const std::string korean = "Vellumtide을 시작하지 못했어요: 프로그램을 보여 줄 화면이 없어요";
    const std::vector<std::tuple<std::string, Env, std::string>> cases = {
        {"", {{"LANG", "en_US.UTF-8"}}, english},
        {"", {{"LANG", "ko_KR.UTF-8"}}, korean},
        {"", {{"LANG", "ko_KR.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, english},
        {"", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "ko_KR.UTF-8"}}, korean},
        {"", {{"LC_ALL", "ko_KR.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}}, korean},
        {"", {{"LC_ALL", ""}, {"LANG", "ko_KR"}}, korean},
        {"", {{"LANG", "fr_FR.UTF-8"}}, english},
        {"", {{"LANG", "C"}}, english},
        {"", {}, english},
        {"auto", {{"LANG", "ko_KR.UTF-8"}}, korean},
        {"en", {{"LANG", "ko_KR.UTF-8"}}, english},
        {"ko", {{"LANG", "en_US.UTF-8"}}, korean},
    };
    for (const auto& [setting, env, expected] : cases) {
        // An init-capture binds the structured binding env by reference, which works whether or
        // not the language version lets lambdas capture structured bindings directly.
        const auto lookup = [&env = env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        };
        // Runs the same chain as startup: environment, then preferred list, then the setting.
        const std::string lang = ui_lang(setting, platform::preferred_ui_languages(lookup));
        // For example, LANG=ko_KR.UTF-8 with LC_ALL=en_GB.UTF-8 gives English, because LC_ALL is
        // read first and becomes the only preferred language.
        EXPECT_EQ(start_failure(lang, "no_display"), expected) << setting << " " << env.size();
    }
    // A cause without a text of its own is shown as it came.
    EXPECT_EQ(start_failure("ko", "--server= is accepted only by builds made for tests"),
              "Vellumtide을 시작하지 못했어요: --server= is accepted only by builds made for tests");
}

TEST(EngineLanguage, TheFirstPreferredLanguageAsATagOrUsEnglish) {
    // The first entry loses its codeset and modifier, and its lowercased language is joined by a
    // hyphen to its uppercased region, so "pt_br.utf8" gives "pt-BR". A tag with a script, as
    // "sr-Latn-RS", keeps only its language. C, POSIX or an empty list give en-US.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"ko_KR.UTF-8", "en"}, "ko-KR"},
        {{"ko"}, "ko"},
        {{"de_DE@euro"}, "de-DE"},
        {{"pt_br.utf8"}, "pt-BR"},
        {{"EN-gb"}, "en-GB"},
        {{"es_419"}, "es-419"},
        {{"sr-Latn-RS"}, "sr"},
        {{"kok_IN"}, "kok-IN"},
        {{"C.UTF-8", "ko"}, "en-US"},  // only the first counts, as for the native texts
        {{"POSIX"}, "en-US"},
        {{"C"}, "en-US"},
        {{}, "en-US"},
    };
    for (const auto& [preferred, expected] : cases) {
        EXPECT_EQ(platform::engine_language(preferred), expected)
            << (preferred.empty() ? "(none)" : preferred.front());
    }
}

}  // namespace
}  // namespace vt::shell
