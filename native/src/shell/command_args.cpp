/*
 * Implements the reads of CommandArgs. member finds a key in the argument object. scalar turns a
 * JSON value into read_rules' neutral Found shape and lets read_rules::convert check and convert
 * it. section hands a whole sub-object to a reader such as read_settings_arg. Every read checks
 * failed() first, directly or through member, so the first error text stays and every later read
 * returns empty.
 */
#include "shell/command_args.h"

#include "state/json_read.h"
#include "state/read_rules.h"

namespace vt::shell {

namespace {

// Maps a JSON value's type onto read_rules::Found, so convert applies one set of rules whatever
// the source. Arrays and objects carry only their kind, and null or any other type becomes
// Kind::null.
read_rules::Found found_of(const nlohmann::json& value) {
    using Kind = read_rules::Found::Kind;
    read_rules::Found found;
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            found.kind = Kind::boolean;
            found.boolean = value.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
            // A signed integer may still be non-negative: 7 held as int64 goes on as
            // unsigned_integer 7, while -3 goes on as negative -3.
            if (value.get<std::int64_t>() < 0) {
                found.kind = Kind::negative;
                found.negative = value.get<std::int64_t>();
            } else {
                found.kind = Kind::unsigned_integer;
                found.unsigned_integer = value.get<std::uint64_t>();
            }
            break;
        case nlohmann::json::value_t::number_unsigned:
            found.kind = Kind::unsigned_integer;
            found.unsigned_integer = value.get<std::uint64_t>();
            break;
        case nlohmann::json::value_t::number_float:
            found.kind = Kind::floating;
            found.floating = value.get<double>();
            break;
        case nlohmann::json::value_t::string:
            found.kind = Kind::string;
            found.string = value.get<std::string>();
            break;
        case nlohmann::json::value_t::array:
            found.kind = Kind::sequence;
            break;
        case nlohmann::json::value_t::object:
            found.kind = Kind::map;
            break;
        default:
            found.kind = Kind::null;
            break;
    }
    return found;
}

}  // namespace

// Returns a pointer into args_, valid only while the caller's JSON lives. A non-object args_ is
// treated like an object without the key. A missing key is a failure only when it is required.
const nlohmann::json* CommandArgs::member(std::string_view key, bool required) {
    if (failed()) return nullptr;
    if (args_.is_object()) {
        auto found = args_.find(std::string(key));
        if (found != args_.end()) return &*found;
    }
    if (required) fail(key, "command " + command_ + " missing required key " + std::string(key));
    return nullptr;
}

void CommandArgs::fail(std::string_view key, const std::string& message) {
    // Replaces any earlier text, but every caller reaches this only after failed() was false, so
    // the first error is the one kept. For example: "invalid args `min` for command `act`:
    // MESSAGE".
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message;
}

template <class T>
std::optional<T> CommandArgs::scalar(std::string_view key, const nlohmann::json& value) {
    // out is value-initialised so convert starts from a defined T. A non-empty message from
    // convert means the value was refused.
    T out{};
    std::string message = read_rules::convert(found_of(value), out);
    if (!message.empty()) {
        fail(key, message);
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> CommandArgs::text(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    return value == nullptr ? std::nullopt : scalar<std::string>(key, *value);
}

std::optional<bool> CommandArgs::boolean(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    return value == nullptr ? std::nullopt : scalar<bool>(key, *value);
}

// The outer optional is empty only on failure. The inner one is empty when the key is absent or
// null: {} and {"min": null} both give an engaged outer holding nothing, while {"min": 25} gives
// 25.
std::optional<std::optional<std::uint32_t>> CommandArgs::optional_u32(std::string_view key) {
    if (failed()) return std::nullopt;
    const nlohmann::json* value = member(key, false);
    if (value == nullptr || value->is_null()) return std::optional<std::uint32_t>();
    std::optional<std::uint32_t> number = scalar<std::uint32_t>(key, *value);
    if (!number) return std::nullopt;
    return number;
}

template <class T>
std::optional<T> CommandArgs::section(std::string_view key, ReadResult<T> (*read)(const nlohmann::json&)) {
    const nlohmann::json* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    ReadResult<T> result = read(*value);
    if (!result) {
        fail(key, result.message());
        return std::nullopt;
    }
    // The read value is moved out of result, which is dropped right after.
    return std::move(result.value());
}

std::optional<Settings> CommandArgs::settings(std::string_view key) {
    return section(key, read_settings_arg);
}

std::optional<Look> CommandArgs::look(std::string_view key) {
    return section(key, read_look_arg);
}

}  // namespace vt::shell
