// Fuzzes the settings and account writers with arbitrary bytes in every text field and monitor key.
// Whatever the bytes, every written form is valid UTF-8 JSON that reads back as the same value with
// each text made valid by to_valid_utf8: a stray byte costs a replacement character, never the file.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/utf8.h"
#include "state/fields.h"
#include "state/json_read.h"
#include "state/json_write.h"

namespace {

using vt::platform::to_valid_utf8;

void require(bool condition) {
    if (!condition) std::abort();
}

// Calls fn on every text field of a record, through nested sections, alarms and monitor entries
// (their keys are handled apart).
template <class T, class Fn>
void for_each_text(T& value, Fn& fn) {
    if constexpr (std::is_same_v<T, std::string>) {
        fn(value);
    } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
        if (value) fn(*value);
    } else if constexpr (std::is_same_v<T, std::vector<vt::Alarm>>) {
        for (auto& alarm : value) for_each_text(alarm, fn);
    } else if constexpr (std::is_same_v<T, vt::MonitorMap>) {
        for (auto& [key, cfg] : value) for_each_text(cfg, fn);
    } else if constexpr (vt::fields::Section<T>) {
        vt::fields::for_each_field(value, [&](std::string_view, auto& member) { for_each_text(member, fn); });
    }
}

// Every monitor gets a fuzzed key; keys that become equal once made valid are left out, since the
// written file could then hold only one of them.
vt::MonitorMap fuzzed_monitors(FuzzedDataProvider& input) {
    vt::MonitorMap monitors;
    std::set<std::string> valid_keys;
    for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        std::string key = input.ConsumeRandomLengthString(24);
        if (valid_keys.insert(to_valid_utf8(key)).second) monitors[key] = vt::MonitorCfg{};
    }
    return monitors;
}

template <class T>
T fuzzed(FuzzedDataProvider& input, T value) {
    auto fill = [&](std::string& text) { text = input.ConsumeRandomLengthString(48); };
    for_each_text(value, fill);
    return value;
}

template <class T>
T made_valid(T value) {
    auto convert = [](std::string& text) { text = to_valid_utf8(text); };
    for_each_text(value, convert);
    return value;
}

vt::Settings made_valid_settings(vt::Settings value) {
    value = made_valid(std::move(value));
    vt::MonitorMap monitors;
    for (auto& [key, cfg] : value.layout.monitors) monitors[to_valid_utf8(key)] = cfg;
    value.layout.monitors = std::move(monitors);
    return value;
}

bool is_valid_utf8(const std::string& text) {
    return to_valid_utf8(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);

    vt::Settings settings;
    settings.layout.monitors = fuzzed_monitors(input);
    settings.alarms.resize(input.ConsumeIntegralInRange(0, 2));
    settings = fuzzed(input, settings);
    const vt::Settings expected = made_valid_settings(settings);

    for (const std::string& text : {vt::write_settings_pretty(settings), vt::write_settings_json(settings)}) {
        require(is_valid_utf8(text));
        const auto again = vt::read_settings_json(text);
        require(again.ok() && again.value() == expected);
    }
    const std::string dumped = vt::platform::dump_text(vt::write_settings_value(settings));
    require(is_valid_utf8(dumped));
    const auto value = nlohmann::json::parse(dumped, nullptr, false);
    require(!value.is_discarded());
    const auto from_value = vt::read_settings_arg(value);
    require(from_value.ok() && from_value.value() == expected);

    vt::Account account;
    if (input.ConsumeBool()) account.nick = "";
    account = fuzzed(input, account);
    const std::string account_text = vt::write_account_json(account);
    require(is_valid_utf8(account_text));
    const auto account_again = vt::read_account_json(account_text);
    require(account_again.ok() && account_again.value() == made_valid(account));
    return 0;
}
