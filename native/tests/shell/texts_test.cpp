#include "shell/texts.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/locale.h"

namespace vt::shell {
namespace {

TEST(Texts, GivesTheKeysTextInTheChosenLanguage) {
    EXPECT_EQ(tr("ko", "quit"), "종료");
    EXPECT_EQ(tr("en", "quit"), "Quit");
    EXPECT_EQ(tr("de", "quit"), "Quit");  // any other code is English
    EXPECT_EQ(tr("en", "timer"), "{n}-minute timer");
    EXPECT_EQ(tr("ko", "update_ready"), "새 버전 {v}이(가) 있어요. 트레이 메뉴나 설정에서 설치할 수 있어요");
}

TEST(Texts, UnknownKeysComeBackUnchanged) {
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
        return platform::preferred_ui_languages([&env](const char* name) -> const char* {
            auto found = env.find(name);
            return found == env.end() ? nullptr : found->second.c_str();
        });
    };
    EXPECT_EQ(read({{"LANGUAGE", "ko:en"}, {"LANG", "en_US.UTF-8"}}), (std::vector<std::string>{"ko", "en"}));
    EXPECT_EQ(read({{"LANGUAGE", ""}, {"LC_ALL", "ko_KR.UTF-8"}, {"LANG", "en_US"}}),
              (std::vector<std::string>{"ko_KR.UTF-8"}));
    EXPECT_EQ(read({{"LC_MESSAGES", "ja_JP"}, {"LANG", "ko_KR"}}), (std::vector<std::string>{"ja_JP"}));
    EXPECT_EQ(read({{"LANG", "ko_KR"}}), (std::vector<std::string>{"ko_KR"}));
    EXPECT_EQ(read({{"LANGUAGE", "::de:"}}), (std::vector<std::string>{"de"}));
    EXPECT_TRUE(read({}).empty());
}

TEST(EngineLanguage, TheFirstPreferredLanguageAsATagOrUsEnglish) {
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
