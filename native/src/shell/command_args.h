#pragma once
// Reading a command's arguments by key, with the page-facing error texts.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "state/json_read.h"
#include "state/settings.h"

namespace vt::shell {

// Reads arguments in the order they are asked for. The first failure is kept as the whole
// error text, "invalid args `KEY` for command `NAME`: MESSAGE", and every later read fails too.
class CommandArgs {
public:
    CommandArgs(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

    std::optional<std::string> text(std::string_view key);
    std::optional<bool> boolean(std::string_view key);
    // Absent or null: an empty inner value.
    std::optional<std::optional<std::uint32_t>> optional_u32(std::string_view key);
    std::optional<Settings> settings(std::string_view key);
    std::optional<Look> look(std::string_view key);

    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

private:
    const nlohmann::json* member(std::string_view key, bool required);
    void fail(std::string_view key, const std::string& message);
    template <class T>
    std::optional<T> scalar(std::string_view key, const nlohmann::json& value);
    template <class T>
    std::optional<T> section(std::string_view key, ReadResult<T> (*read)(const nlohmann::json&));

    std::string command_;
    const nlohmann::json& args_;
    std::string error_;
};

}  // namespace vt::shell
