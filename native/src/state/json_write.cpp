/*
 * Turns the settings records into JSON in two forms: text built token by token by TextWriter
 * through the write_text overloads, and nlohmann::json values built by the value_of overloads.
 * Both walk a section with fields::for_each_field and recurse by overload on each member's type,
 * so optionals, vectors, the monitor map and nested sections share one path. The text form keeps
 * declaration order and writes floats through json_float. The value form turns a non-finite double
 * into null, as json_float does. json_quote also quotes strings in read_rules' messages.
 */
#include "state/json_write.h"

#include <cmath>
#include <optional>

#include "platform/utf8.h"
#include "state/fields.h"
#include "state/json_numbers.h"

namespace vt {
namespace {

// Builds JSON text token by token. Pretty: each member or element on its own line, two spaces
// per level, ": " after a key. Compact: no white space at all. Empty containers stay "{}"/"[]".
class TextWriter {
public:
    explicit TextWriter(bool pretty) : pretty_(pretty) { out_.reserve(128); }

    void open(char bracket) {
        out_ += bracket;
        first_.push_back(true);
    }
    // An empty container gets no line break, so it stays "{}" or "[]". The level is popped before
    // the break, so the closing bracket lines up with its parent. Example, pretty {"a":1}: open
    // writes "{", key writes "\n  \"a\": ", raw writes "1", and close writes "\n}".
    void close(char bracket) {
        const bool empty = first_.back();
        first_.pop_back();
        if (!empty) new_line();
        out_ += bracket;
    }
    void key(std::string_view name) {
        next_item();
        out_ += json_quote(name);
        out_ += pretty_ ? ": " : ":";
    }
    void element() { next_item(); }
    void raw(std::string_view token) { out_ += token; }
    std::string take() { return std::move(out_); }

private:
    // Every item but the first in its container is preceded by a comma, then, in pretty form only,
    // a break indented by the current depth.
    void next_item() {
        if (!first_.back()) out_ += ',';
        first_.back() = false;
        new_line();
    }
    void new_line() {
        if (!pretty_) return;
        out_ += '\n';
        out_.append(2 * first_.size(), ' ');
    }

    bool pretty_;
    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
};

void write_text(TextWriter& w, bool value) {
    w.raw(value ? "true" : "false");
}
void write_text(TextWriter& w, const std::string& value) {
    w.raw(json_quote(value));
}
void write_text(TextWriter& w, std::uint32_t value) {
    w.raw(std::to_string(value));
}
void write_text(TextWriter& w, std::int32_t value) {
    w.raw(std::to_string(value));
}
void write_text(TextWriter& w, std::uint64_t value) {
    w.raw(std::to_string(value));
}
void write_text(TextWriter& w, std::int64_t value) {
    w.raw(std::to_string(value));
}
void write_text(TextWriter& w, double value) {
    w.raw(json_float(value));
}

template <fields::Section T>
void write_text(TextWriter& w, const T& record);

template <class T>
void write_text(TextWriter& w, const std::optional<T>& value) {
    if (value)
        write_text(w, *value);
    else
        w.raw("null");
}

template <class T>
void write_text(TextWriter& w, const std::vector<T>& list) {
    w.open('[');
    for (const auto& element : list) {
        w.element();
        // The cast makes the call pick T's overload also for std::vector<bool>, whose elements are
        // not separate bool objects.
        write_text(w, static_cast<const T&>(element));
    }
    w.close(']');
}

// Monitors are written in the map's key order, which is byte order of the keys, not declaration or
// screen order.
void write_text(TextWriter& w, const MonitorMap& monitors) {
    w.open('{');
    for (const auto& [key, cfg] : monitors) {
        w.key(key);
        write_text(w, cfg);
    }
    w.close('}');
}

template <fields::Section T>
void write_text(TextWriter& w, const T& record) {
    w.open('{');
    fields::for_each_field(record, [&](std::string_view name, const auto& member) {
        w.key(name);
        write_text(w, member);
    });
    w.close('}');
}

template <class T>
std::string text_of(const T& record, bool pretty) {
    TextWriter w(pretty);
    write_text(w, record);
    return w.take();
}

nlohmann::json value_of(bool value) {
    return value;
}
nlohmann::json value_of(const std::string& value) {
    return value;
}
nlohmann::json value_of(std::uint32_t value) {
    return value;
}
nlohmann::json value_of(std::int32_t value) {
    return value;
}
nlohmann::json value_of(std::uint64_t value) {
    return value;
}
nlohmann::json value_of(std::int64_t value) {
    return value;
}
// Infinity and NaN have no JSON form, so they become null, matching what json_float writes in the
// text form.
nlohmann::json value_of(double value) {
    return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
}

template <fields::Section T>
nlohmann::json value_of(const T& record);

template <class T>
nlohmann::json value_of(const std::optional<T>& value) {
    return value ? value_of(*value) : nlohmann::json();
}

template <class T>
nlohmann::json value_of(const std::vector<T>& list) {
    auto array = nlohmann::json::array();
    for (const auto& element : list) array.push_back(value_of(static_cast<const T&>(element)));
    return array;
}

nlohmann::json value_of(const MonitorMap& monitors) {
    auto object = nlohmann::json::object();
    for (const auto& [key, cfg] : monitors) object[key] = value_of(cfg);
    return object;
}

template <fields::Section T>
nlohmann::json value_of(const T& record) {
    auto object = nlohmann::json::object();
    fields::for_each_field(record, [&](std::string_view name, const auto& member) {
        object[std::string(name)] = value_of(member);
    });
    return object;
}

}  // namespace

std::string write_settings_pretty(const Settings& settings) {
    return text_of(settings, true);
}

std::string write_settings_json(const Settings& settings) {
    return text_of(settings, false);
}

nlohmann::json write_settings_value(const Settings& settings) {
    return value_of(settings);
}

nlohmann::json write_widgets_body(const Widgets& widgets) {
    return value_of(widgets);
}

// Going through value_of keeps the id an unsigned 64-bit number in the json value rather than a
// signed one.
void write_alarm_id_value(nlohmann::json& object, std::uint64_t id) {
    object["id"] = value_of(id);
}

void write_days_value(nlohmann::json& object, const std::vector<bool>& days) {
    object["days"] = value_of(days);
}

std::string write_account_json(const Account& account) {
    return text_of(account, false);
}

std::string json_quote(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    // Invalid UTF-8 is replaced first, so every byte at or above 0x80 copied below belongs to a
    // valid sequence.
    for (const char c : platform::to_valid_utf8(text)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += HEX[(c >> 4) & 0xF];
                    out += HEX[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string json_float(double value) {
    if (!std::isfinite(value)) return "null";
    const ShortestDecimal d = shortest_decimal(value);
    // The first digit stands for 10^(point-1), since the exponent form below uses point - 1. A
    // point from -4 to 16 is written in plain form.
    if (d.point > -5 && d.point <= 16) return plain_decimal(d);
    // Exponent form for the first significant digit below 10^-5 or from 10^16 on.
    std::string out = d.negative ? "-" : "";
    out += d.digits.substr(0, 1);
    if (d.digits.size() > 1) out += "." + d.digits.substr(1);
    // Example: digits "25" with point -5 give "2.5e-6"; digits "1" with point 17 give "1e+16",
    // with no fraction part.
    const int exponent = d.point - 1;
    out += exponent < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exponent));
    return out;
}

}  // namespace vt
