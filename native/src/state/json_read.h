#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "state/records.h"
#include "state/settings.h"

// Readers of settings JSON. One rule set for every source: a section is an object (members by
// name) or an array (members in declaration order); an absent member takes the section
// default; an unknown key is skipped; a wrong kind or an out-of-range number ends the read.
// A read gives either a complete value or one error, never part of a value.
//
//  *_json   JSON text; messages end with " at line L column C".
//  *_value  a JSON value that the reader takes over (the backup document's member).
//  *_arg    a JSON value borrowed from a page command's arguments.
namespace vt {

struct ReadError {
    std::string message;
};

template <class T>
class ReadResult {
public:
    ReadResult(T value) : result_(std::move(value)) {}
    ReadResult(ReadError error) : result_(std::move(error)) {}

    bool ok() const { return result_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(result_); }
    const T& value() const { return std::get<0>(result_); }
    const ReadError& error() const { return std::get<1>(result_); }
    const std::string& message() const { return error().message; }

private:
    std::variant<T, ReadError> result_;
};

ReadResult<Settings> read_settings_json(std::string_view text);
ReadResult<Settings> read_settings_value(nlohmann::json value);
ReadResult<Settings> read_settings_arg(const nlohmann::json& arg);

// The settings held at `path` (member names, outermost first) inside a JSON document's text,
// read by the text rules; none when the path does not lead to a member. A name met twice at
// one level: its last occurrence decides.
std::optional<ReadResult<Settings>> read_settings_json_at(std::string_view text,
                                                          const std::vector<std::string>& path);

ReadResult<Look> read_look_json(std::string_view text);
ReadResult<Look> read_look_value(nlohmann::json value);
ReadResult<Look> read_look_arg(const nlohmann::json& arg);

// "account.json": token, email, nick (null or text); missing members are empty / none.
ReadResult<Account> read_account_json(std::string_view text);

}  // namespace vt
