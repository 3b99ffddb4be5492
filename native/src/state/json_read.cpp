/*
 * Reads Settings, Look and Account records with one family of read_member templates that run over
 * either of two sources with the same interface: TextSource scans JSON text, and ValueSource walks
 * an nlohmann::json value. Each read_member asks shape() first, then either takes a scalar or
 * iterates members or elements, recursing field by field. Any problem throws ReadFailure, which
 * read_text, read_from_value and read_settings_json_at turn into a ReadError. Only the text entry
 * points also require that nothing follows the value.
 */
#include "state/json_read.h"

#include <algorithm>
#include <bitset>
#include <concepts>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/fields.h"
#include "state/json_text.h"
#include "state/read_rules.h"

namespace vt {
namespace {

using json_text::ReadFailure;
using json_text::Shape;
using json_text::TextSource;
using read_rules::Found;

// A JSON value as a reader source. Objects are visited in the value's own order, which for
// nlohmann::json is ascending byte order of the keys; a value cannot repeat a key.
class ValueSource {
public:
    // Holds only a reference, so the value must outlive the source; nested sources refer into the
    // same tree.
    explicit ValueSource(const nlohmann::json& value) : value_(value) {}

    Shape shape() const {
        if (value_.is_object()) return Shape::object;
        if (value_.is_array()) return Shape::array;
        if (value_.is_null()) return Shape::null;
        return Shape::other;
    }

    // There is no cursor to move, so this only inspects the type; containers report map or
    // sequence so invalid_type can name what was found, and null leaves the Found as constructed.
    Found take_scalar() const {
        Found found;
        using Kind = Found::Kind;
        switch (value_.type()) {
            case nlohmann::json::value_t::boolean:
                found.kind = Kind::boolean;
                found.boolean = value_.get<bool>();
                break;
            case nlohmann::json::value_t::number_integer: {
                // number_integer can also hold non-negative values, so the sign picks the kind, as
                // TextSource would for the same number.
                const auto n = value_.get<std::int64_t>();
                if (n < 0) {
                    found.kind = Kind::negative;
                    found.negative = n;
                } else {
                    found.kind = Kind::unsigned_integer;
                    found.unsigned_integer = static_cast<std::uint64_t>(n);
                }
                break;
            }
            case nlohmann::json::value_t::number_unsigned:
                found.kind = Kind::unsigned_integer;
                found.unsigned_integer = value_.get<std::uint64_t>();
                break;
            case nlohmann::json::value_t::number_float:
                found.kind = Kind::floating;
                found.floating = value_.get<double>();
                break;
            case nlohmann::json::value_t::string:
                found.kind = Kind::string;
                found.string = value_.get_ref<const std::string&>();
                break;
            case nlohmann::json::value_t::object:
                found.kind = Kind::map;
                break;
            case nlohmann::json::value_t::array:
            case nlohmann::json::value_t::binary:
                found.kind = Kind::sequence;
                break;
            default:
                break;
        }
        return found;
    }

    template <class Fn>
    void for_each_member(Fn&& fn) const {
        for (const auto& [key, member] : value_.get_ref<const nlohmann::json::object_t&>()) {
            ValueSource source(member);
            fn(std::string_view(key), source);
        }
    }

    template <class Fn>
    void for_each_element(std::size_t max, Fn&& fn) const {
        const auto& elements = value_.get_ref<const nlohmann::json::array_t&>();
        for (std::size_t i = 0; i < elements.size() && i < max; ++i) {
            ValueSource source(elements[i]);
            fn(i, source);
        }
        if (elements.size() > max)
            fail("invalid length " + std::to_string(elements.size()) + ", expected fewer elements in array");
    }

    void skip() const {}
    // Only sizes a reservation; a non-array claims no elements.
    std::size_t length_hint() const { return value_.is_array() ? value_.size() : 0; }

    [[noreturn]] void fail(const std::string& message) const { throw ReadFailure{message}; }
    [[noreturn]] void fail_at_key(const std::string& message) const { fail(message); }

private:
    const nlohmann::json& value_;
};

// Room reserved up front for a list read from a JSON value, whatever length it claims.
constexpr std::size_t MAX_RESERVE_BYTES = 1 << 20;

// A scalar field: whatever read_rules can convert into it.
template <class T>
concept Scalar = requires(const read_rules::Found& found, T& out) {
    { read_rules::convert(found, out) } -> std::same_as<std::string>;
};

template <class Source, Scalar T>
void read_member(Source& source, T& out) {
    // convert returns an empty message on success and the reason otherwise, such as a wrong kind
    // or an out-of-range number.
    const std::string message = read_rules::convert(source.take_scalar(), out);
    if (!message.empty()) source.fail(message);
}

template <class Source, fields::Section T>
void read_member(Source& source, T& out);

// Null is none; absence (handled by the caller) keeps the default, which is none as well.
template <class Source, class T>
void read_member(Source& source, std::optional<T>& out) {
    if (source.shape() == Shape::null) {
        // The null token is consumed so a text cursor moves past it.
        source.take_scalar();
        out.reset();
        return;
    }
    // Reading into a fresh T, not into out's old contents, keeps any earlier value out of the
    // result.
    T value{};
    read_member(source, value);
    out = std::move(value);
}

// A list: the day flags and the alarms.
template <class Source, class Element>
void read_member(Source& source, std::vector<Element>& out) {
    // invalid_type gets the scalar at the cursor so the message can name what stood there.
    if (source.shape() != Shape::array)
        source.fail(read_rules::invalid_type(source.take_scalar(), "a sequence"));
    out.clear();
    // A length hint drawn from the input cannot force a large allocation: for an 8-byte element
    // the reservation stops at 131072 entries, and push_back still grows past it.
    out.reserve(std::min(source.length_hint(), MAX_RESERVE_BYTES / sizeof(Element)));
    source.for_each_element(SIZE_MAX, [&](std::size_t, Source& item) {
        Element element{};
        read_member(item, element);
        out.push_back(std::move(element));
    });
}

// A key met twice in text replaces the earlier entry.
template <class Source>
void read_member(Source& source, MonitorMap& out) {
    if (source.shape() != Shape::object) source.fail(read_rules::invalid_type(source.take_scalar(), "a map"));
    // Clearing first leaves the map holding exactly the source's entries.
    out.clear();
    source.for_each_member([&](std::string_view key, Source& value) {
        MonitorCfg cfg;
        read_member(value, cfg);
        out.insert_or_assign(std::string(key), std::move(cfg));
    });
}

// A section: an object by member names or an array by position, starting from its default.
template <class Source, fields::Section T>
void read_member(Source& source, T& out) {
    // Resetting first is what lets an absent member, or a position past the array's end, keep its
    // default.
    out = T{};
    const Shape shape = source.shape();
    if (shape == Shape::object) {
        // Records assigned field indices so a field named twice fails; the unknown-key check runs
        // before it, so a repeated unknown key is simply skipped again.
        std::bitset<16> seen;
        source.for_each_member([&](std::string_view key, Source& value) {
            const std::size_t index = fields::field_index<T>(key);
            // An index equal to field_count is a name outside the section; skipping still scans
            // the value when the source is text.
            if (index == fields::field_count<T>()) return value.skip();
            if (seen[index]) value.fail_at_key("duplicate field `" + std::string(key) + "`");
            seen[index] = true;
            fields::with_field_at(out, index,
                                  [&](std::string_view, auto& member) { read_member(value, member); });
        });
    } else if (shape == Shape::array) {
        // Elements map to fields in declaration order, with field_count passed as the most
        // elements accepted; a short array leaves the remaining fields at their defaults.
        source.for_each_element(fields::field_count<T>(), [&](std::size_t index, Source& element) {
            fields::with_field_at(out, index,
                                  [&](std::string_view, auto& member) { read_member(element, member); });
        });
    } else {
        // Null, numbers, strings and booleans are all type errors naming the section.
        source.fail(read_rules::invalid_type(source.take_scalar(), fields::section_name<T>));
    }
}

template <class T>
ReadResult<T> read_text(std::string_view text) {
    try {
        TextSource source(text);
        T out;
        read_member(source, out);
        // Rejects input such as "{} x" with "trailing characters" instead of ignoring the tail.
        source.expect_end();
        return out;
    } catch (const ReadFailure& failure) {
        return ReadError{failure.message};
    }
}

template <class T>
ReadResult<T> read_from_value(const nlohmann::json& value) {
    // No end check: the value is already one complete tree.
    try {
        ValueSource source(value);
        T out;
        read_member(source, out);
        return out;
    } catch (const ReadFailure& failure) {
        return ReadError{failure.message};
    }
}

// Walks the object at the cursor down `path` from `level`; the settings at its end are read
// there, every other value is skipped.
std::optional<ReadResult<Settings>> read_settings_along(TextSource& source,
                                                        const std::vector<std::string>& path,
                                                        std::size_t level) {
    // A non-object at any level is consumed and yields none, so the path stops there.
    if (source.shape() != Shape::object) {
        source.skip();
        return std::nullopt;
    }
    std::optional<ReadResult<Settings>> found;
    source.for_each_member([&](std::string_view key, TextSource& value) {
        // Members off the path are skipped, not ignored, so the whole document must be well formed
        // to give any result.
        if (key != path[level]) return value.skip();
        if (level + 1 < path.size()) {
            // Each matching key overwrites found, so a later occurrence that leads nowhere turns
            // an earlier hit back into none.
            found = read_settings_along(value, path, level + 1);
            return;
        }
        Settings settings;
        // A failure here throws through every level at once and becomes the call's single error.
        read_member(value, settings);
        found.emplace(std::move(settings));
    });
    return found;
}

}  // namespace

std::optional<ReadResult<Settings>> read_settings_json_at(std::string_view text,
                                                          const std::vector<std::string>& path) {
    // With no path the document itself is the settings; otherwise a syntax or field error anywhere
    // gives a present error rather than none.
    if (path.empty()) return read_settings_json(text);
    try {
        TextSource source(text);
        std::optional<ReadResult<Settings>> found = read_settings_along(source, path, 0);
        source.expect_end();
        return found;
    } catch (const ReadFailure& failure) {
        return ReadResult<Settings>(ReadError{failure.message});
    }
}

ReadResult<Settings> read_settings_json(std::string_view text) {
    return read_text<Settings>(text);
}
// The parameter is taken by value and only borrowed by read_from_value for the length of the call.
ReadResult<Settings> read_settings_value(nlohmann::json value) {
    return read_from_value<Settings>(value);
}
ReadResult<Settings> read_settings_arg(const nlohmann::json& arg) {
    return read_from_value<Settings>(arg);
}

ReadResult<Look> read_look_json(std::string_view text) {
    return read_text<Look>(text);
}
ReadResult<Look> read_look_value(nlohmann::json value) {
    return read_from_value<Look>(value);
}
ReadResult<Look> read_look_arg(const nlohmann::json& arg) {
    return read_from_value<Look>(arg);
}

ReadResult<Account> read_account_json(std::string_view text) {
    return read_text<Account>(text);
}

}  // namespace vt
