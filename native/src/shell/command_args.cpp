#include "shell/command_args.h"

#include "state/json_read.h"
#include "state/read_rules.h"

namespace vt::shell {

namespace {

read_rules::Found found_of(const nlohmann::json& value) {
    using Kind = read_rules::Found::Kind;
    read_rules::Found found;
    switch (value.type()) {
        case nlohmann::json::value_t::boolean:
            found.kind = Kind::boolean;
            found.boolean = value.get<bool>();
            break;
        case nlohmann::json::value_t::number_integer:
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
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message;
}

std::optional<std::string> CommandArgs::text(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    std::string out;
    std::string message = read_rules::convert(found_of(*value), out);
    if (!message.empty()) {
        fail(key, message);
        return std::nullopt;
    }
    return out;
}

std::optional<bool> CommandArgs::boolean(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    bool out = false;
    std::string message = read_rules::convert(found_of(*value), out);
    if (!message.empty()) {
        fail(key, message);
        return std::nullopt;
    }
    return out;
}

std::optional<std::optional<std::uint32_t>> CommandArgs::optional_u32(std::string_view key) {
    if (failed()) return std::nullopt;
    const nlohmann::json* value = member(key, false);
    if (value == nullptr || value->is_null()) return std::optional<std::uint32_t>();
    std::uint32_t out = 0;
    std::string message = read_rules::convert(found_of(*value), out);
    if (!message.empty()) {
        fail(key, message);
        return std::nullopt;
    }
    return std::optional<std::uint32_t>(out);
}

std::optional<Settings> CommandArgs::settings(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    ReadResult<Settings> read = read_settings_arg(*value);
    if (!read) {
        fail(key, read.message());
        return std::nullopt;
    }
    return std::move(read.value());
}

std::optional<Look> CommandArgs::look(std::string_view key) {
    const nlohmann::json* value = member(key, true);
    if (value == nullptr) return std::nullopt;
    ReadResult<Look> read = read_look_arg(*value);
    if (!read) {
        fail(key, read.message());
        return std::nullopt;
    }
    return std::move(read.value());
}

}  // namespace vt::shell
