#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/read_rules.h"

// A cursor over JSON text for the text readers. It walks the text once, in text order, so a
// repeated key, the kind of every number and the place of every error are seen as written.
// Failures throw ReadFailure, whose message ends with " at line L column C".
namespace vt::json_text {

struct ReadFailure {
    std::string message;
};

enum class Shape { object, array, null, other };

class TextSource {
public:
    explicit TextSource(std::string_view text);

    // The shape of the next value (white space skipped).
    Shape shape();

    // Consumes a scalar and describes it; an array or object is described, not consumed.
    read_rules::Found take_scalar();

    // Walks the members of the object at the cursor; fn(key, *this) must read or skip the value.
    template <class Fn>
    void for_each_member(Fn&& fn);

    // Walks the array at the cursor, calling fn(index, *this) for each element; an element
    // past `max` fails with "trailing characters".
    template <class Fn>
    void for_each_element(std::size_t max, Fn&& fn);

    void skip();        // parses the next value and drops it
    void expect_end();  // only white space may follow the top value
    std::size_t length_hint() const { return 0; }

    [[noreturn]] void fail(const std::string& message) const { fail_at(pos_, message); }
    [[noreturn]] void fail_at_key(const std::string& message) const { fail_at(key_end_, message); }

private:
    void skip_space();
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }
    void enter();
    [[noreturn]] void fail_here(const std::string& message) const;  // at the byte under the cursor
    [[noreturn]] void fail_at(std::size_t consumed, const std::string& message) const;
    void expect_literal(std::string_view word);
    std::string parse_string();
    std::uint32_t parse_hex4();
    struct NumberToken {
        std::size_t start = 0, int_start = 0, int_end = 0;
        bool negative = false;
        bool is_float = false;        // has a fraction or an exponent
        bool too_long = false;        // the integer part exceeds u64
        std::uint64_t magnitude = 0;  // the integer part
        std::int64_t exponent = 0;    // the explicit exponent, clamped far beyond any double
    };
    NumberToken scan_number();
    void scan_digits();
    read_rules::Found parse_number();
    std::int64_t decimal_exponent(const NumberToken& token) const;
    bool next_member();   // after a value: true when another member follows, false at '}'
    bool next_element();  // after a value: true when another element follows, false at ']'

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t key_end_ = 0;
    int depth_ = 0;
};

template <class Fn>
void TextSource::for_each_member(Fn&& fn) {
    enter();
    skip_space();
    if (!at_end() && peek() == '}') {
        ++pos_;
        --depth_;
        return;
    }
    do {
        skip_space();
        if (at_end()) fail_here("EOF while parsing an object");
        if (peek() != '"') fail_here("key must be a string");
        const std::string key = parse_string();
        key_end_ = pos_;
        skip_space();
        if (at_end()) fail_here("EOF while parsing an object");
        if (peek() != ':') fail_here("expected `:`");
        ++pos_;
        fn(std::string_view(key), *this);
    } while (next_member());
    --depth_;
}

template <class Fn>
void TextSource::for_each_element(std::size_t max, Fn&& fn) {
    enter();
    skip_space();
    if (!at_end() && peek() == ']') {
        ++pos_;
        --depth_;
        return;
    }
    std::size_t index = 0;
    do {
        skip_space();
        if (index == max) fail_here("trailing characters");
        fn(index++, *this);
    } while (next_element());
    --depth_;
}

}  // namespace vt::json_text
