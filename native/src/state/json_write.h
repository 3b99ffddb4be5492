#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "state/records.h"
#include "state/settings.h"

// Writers of settings JSON. The text forms list members in declaration order; the value form
// is a nlohmann::json whose objects keep their members in byte order of the keys.
namespace vt {

// The content of "settings.json": two-space indent, declaration order, no final line break.
std::string write_settings_pretty(const Settings& settings);

// The same tokens without any whitespace; the autosave compares these snapshots.
std::string write_settings_json(const Settings& settings);

// The settings as a JSON value, for get_all and the backup upload.
nlohmann::json write_settings_value(const Settings& settings);

// The "widgets" object of the settings value and of the face payload.
nlohmann::json write_widgets_body(const Widgets& widgets);

// Adds "id" as an unsigned 64-bit integer to an object being built (alarms, the ring record).
void write_alarm_id_value(nlohmann::json& object, std::uint64_t id);

// Adds "days" as an array of booleans to an object being built.
void write_days_value(nlohmann::json& object, const std::vector<bool>& days);

// "account.json": {"token":…,"email":…,"nick":… or null}, compact, no final line break.
std::string write_account_json(const Account& account);

// A JSON string literal: quote, backslash and control characters escaped, invalid UTF-8 replaced
// by U+FFFD (platform::to_valid_utf8); other bytes as they are.
std::string json_quote(std::string_view text);

// A float as the files write it: shortest round-trip digits, "1.0" for whole numbers,
// exponent form below 1e-5 or from 1e16 on; null when not finite.
std::string json_float(double value);

}  // namespace vt
