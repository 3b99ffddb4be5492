/*
 * Implements TextSource, a cursor over JSON text that readers drive one step at a time. shape()
 * peeks at the next value, and take_scalar() consumes a literal, string or number. enter() and the
 * next_member and next_element separators move through containers, while skip() and expect_end()
 * consume what readers ignore and what follows the document. Strings are checked for valid UTF-8
 * and escapes, and numbers are classed as integer or float by their text. Each error throws
 * ReadFailure with the line and column where it was found.
 */
#include "state/json_text.h"

#include <charconv>
#include <cmath>

#include "platform/bounded_json.h"

namespace vt::json_text {

using read_rules::Found;

namespace {

// Only these four count as whitespace; a form feed between tokens is an unexpected character.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Length of the valid UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if ((c & 0xE0) == 0xC0)
        n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
        n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
        n = 4, cp = c & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the text is invalid; bytes past the end are never read.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    // Two bytes must encode at least 0x80, so C0 80, which decodes to 0, counts as invalid; the
    // same holds for three and four bytes.
    const bool overlong = (n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    // Surrogate halves and values above the Unicode range are refused even when well formed.
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// parse_hex4 yields at most 0xFFFF and a surrogate pair combines to at most 0x10FFFF, and lone
// surrogates are refused first, so four bytes always suffice.
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

TextSource::TextSource(std::string_view text) : text_(text) {}

void TextSource::fail_at(std::size_t consumed, const std::string& message) const {
    consumed = std::min(consumed, text_.size());
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i < consumed; ++i) {
        if (text_[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    throw ReadFailure{message + " at line " + std::to_string(line) + " column " + std::to_string(column)};
}

void TextSource::fail_here(const std::string& message) const {
    fail_at(pos_ + 1, message);
}

void TextSource::skip_space() {
    while (!at_end() && is_space(peek())) ++pos_;
}

void TextSource::enter() {
    // The counter is checked on the way in, so one level past kMaxJsonDepth fails at that opening
    // bracket before anything inside is read.
    if (++depth_ > platform::kMaxJsonDepth) fail_here("recursion limit exceeded");
    ++pos_;  // the opening bracket or brace
}

Shape TextSource::shape() {
    skip_space();
    // At the end of text this reports other, and the following take_scalar raises the EOF error.
    if (at_end()) return Shape::other;
    switch (peek()) {
        case '{':
            return Shape::object;
        case '[':
            return Shape::array;
        case 'n':
            // Only the first letter is looked at; take_scalar checks the rest of "null".
            return Shape::null;
        default:
            return Shape::other;
    }
}

// Matches byte by byte, so "nul" at the end gives an EOF error and "nulx" gives "expected ident";
// bytes after a complete word are left to the caller.
void TextSource::expect_literal(std::string_view word) {
    for (char c : word) {
        if (at_end()) fail_here("EOF while parsing a value");
        if (peek() != c) fail_here("expected ident");
        ++pos_;
    }
}

Found TextSource::take_scalar() {
    skip_space();
    if (at_end()) fail_here("EOF while parsing a value");
    Found found;
    switch (peek()) {
        case 'n':
            expect_literal("null");
            return found;
        case 't':
            expect_literal("true");
            found.kind = Found::Kind::boolean;
            found.boolean = true;
            return found;
        case 'f':
            expect_literal("false");
            found.kind = Found::Kind::boolean;
            return found;
        case '"':
            found.kind = Found::Kind::string;
            found.string = parse_string();
            return found;
        // Containers are reported without moving the cursor, so a reader can name the wrong kind
        // in its message.
        case '[':
            found.kind = Found::Kind::sequence;
            return found;
        case '{':
            found.kind = Found::Kind::map;
            return found;
        default:
            // A number must start with a minus or a digit; "+1" and ".5" end here as "expected
            // value".
            if (peek() == '-' || is_digit(peek())) return parse_number();
            fail_here("expected value");
    }
}

std::uint32_t TextSource::parse_hex4() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at_end()) fail_here("EOF while parsing a string");
        const char c = peek();
        int digit;
        if (is_digit(c))
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            fail_here("invalid escape");
        value = value * 16 + static_cast<std::uint32_t>(digit);
        ++pos_;
    }
    return value;
}

std::string TextSource::parse_string() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
        if (at_end()) fail_here("EOF while parsing a string");
        const char c = peek();
        if (c == '"') {
            ++pos_;
            return out;
        }
        // Raw bytes below 0x20, such as a literal newline, must be escaped; DEL and higher bytes
        // pass if they form valid UTF-8.
        if (static_cast<unsigned char>(c) < 0x20)
            fail_here("control character (\\u0000-\\u001F) found while parsing a string");
        if (c != '\\') {
            const std::size_t n = utf8_length(text_, pos_);
            if (n == 0) fail_here("invalid UTF-8");
            out.append(text_.substr(pos_, n));
            pos_ += n;
            continue;
        }
        ++pos_;
        if (at_end()) fail_here("EOF while parsing a string");
        const char escape = peek();
        // pos_ is already past the escape letter, so the fail_at(pos_) calls below name that
        // letter's column.
        ++pos_;
        switch (escape) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case '/':
                out += '/';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t cp = parse_hex4();
                if (cp >= 0xDC00 && cp <= 0xDFFF) fail_at(pos_, "lone trailing surrogate in hex escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (text_.substr(pos_, 2) != "\\u") fail_at(pos_, "lone leading surrogate in hex escape");
                    pos_ += 2;
                    const std::uint32_t low = parse_hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail_at(pos_, "lone leading surrogate in hex escape");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(out, cp);
                break;
            }
            default:
                fail_at(pos_, "invalid escape");
        }
    }
}

// Scans one number token and returns its parts: "-"? int ("." digits)? ([eE] [+-]? digits)?
TextSource::NumberToken TextSource::scan_number() {
    NumberToken token;
    token.start = pos_;
    token.negative = peek() == '-';
    if (token.negative) ++pos_;
    if (at_end()) fail_here("EOF while parsing a value");
    if (!is_digit(peek())) fail_here("invalid number");
    token.int_start = pos_;
    // A leading zero stands alone: "0" and "0.5" pass, "01" is invalid.
    if (peek() == '0') {
        ++pos_;
        if (!at_end() && is_digit(peek())) fail_here("invalid number");
    } else {
        while (!at_end() && is_digit(peek())) {
            const auto digit = static_cast<std::uint64_t>(peek() - '0');
            // Tests magnitude * 10 + digit <= UINT64_MAX without overflowing: 18446744073709551615
            // still fits, one more digit sets too_long, and the remaining digits are still
            // consumed.
            if (token.magnitude > (UINT64_MAX - digit) / 10)
                token.too_long = true;
            else
                token.magnitude = token.magnitude * 10 + digit;
            ++pos_;
        }
    }
    token.int_end = pos_;
    if (!at_end() && peek() == '.') {
        token.is_float = true;
        ++pos_;
        // scan_digits needs at least one digit, so "1." and "1e" fail.
        scan_digits();
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
        token.is_float = true;
        ++pos_;
        bool exp_negative = false;
        if (!at_end() && (peek() == '+' || peek() == '-')) exp_negative = text_[pos_++] == '-';
        const std::size_t digits = pos_;
        scan_digits();
        // Accumulation stops once the exponent reaches 100000, so it cannot overflow; "1e1234567"
        // stores 123456, still enough to tell overflow from underflow.
        for (std::size_t i = digits; i < pos_ && token.exponent < 100000; ++i)
            token.exponent = token.exponent * 10 + (text_[i] - '0');
        if (exp_negative) token.exponent = -token.exponent;
    }
    return token;
}

void TextSource::scan_digits() {
    if (at_end()) fail_here("EOF while parsing a value");
    if (!is_digit(peek())) fail_here("invalid number");
    while (!at_end() && is_digit(peek())) ++pos_;
}

// Integers are numbers without fraction and exponent in the range of i64 and u64; -0 and every
// other number are floats.
Found TextSource::parse_number() {
    const NumberToken token = scan_number();
    Found found;
    if (!token.is_float && !token.too_long) {
        if (!token.negative) {
            found.kind = Found::Kind::unsigned_integer;
            found.unsigned_integer = token.magnitude;
            return found;
        }
        // The lowest integer is -9223372036854775808: its magnitude 2^63 subtracted from 0 wraps
        // to 2^63, which converts to INT64_MIN; the nonzero test is what sends "-0" to the float
        // path.
        if (token.magnitude != 0 && token.magnitude <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            found.kind = Found::Kind::negative;
            found.negative = static_cast<std::int64_t>(0 - token.magnitude);
            return found;
        }
    }
    found.kind = Found::Kind::floating;
    // The token has already matched the grammar, so from_chars parses exactly its span, sign
    // included.
    const auto [end, error] =
        std::from_chars(text_.data() + token.start, text_.data() + pos_, found.floating);
    // from_chars reports result_out_of_range for both overflow and values too small and stores no
    // value; decimal_exponent tells the two apart.
    if (error == std::errc::result_out_of_range) {
        if (decimal_exponent(token) > 0) fail_at(pos_, "number out of range");
        found.floating = token.negative ? -0.0 : 0.0;  // too small: rounds to zero
    }
    return found;
}

// Where the first significant digit stands: d > 0 for a value of 10^(d-1) or more, d <= 0
// for a value below 10^d. Only used to tell overflow from underflow.
std::int64_t TextSource::decimal_exponent(const NumberToken& token) const {
    // For "123e5" the three integer digits give 3 and the result 8, a value of 10^7 or more; for
    // "0.001e-400" the two zeros after the point give -2 and the result -402.
    std::int64_t lead = 0;
    const std::string_view int_digits = text_.substr(token.int_start, token.int_end - token.int_start);
    const auto first_nonzero = int_digits.find_first_not_of('0');
    if (first_nonzero != std::string_view::npos) {
        lead = static_cast<std::int64_t>(int_digits.size() - first_nonzero);
    } else if (token.int_end < pos_ && text_[token.int_end] == '.') {
        for (std::size_t i = token.int_end + 1; i < pos_ && text_[i] == '0'; ++i) --lead;
    }
    return lead + token.exponent;
}

// Runs after each member: it consumes the comma or the closing brace and returns true when another
// member follows; a comma right before } is refused.
bool TextSource::next_member() {
    skip_space();
    if (at_end()) fail_here("EOF while parsing an object");
    if (peek() == '}') {
        ++pos_;
        return false;
    }
    if (peek() != ',') fail_here("expected `,` or `}`");
    ++pos_;
    skip_space();
    if (!at_end() && peek() == '}') fail_here("trailing comma");
    return true;
}

// Same as next_member with ] as the closer, so "[1,]" and "[1 2]" both fail.
bool TextSource::next_element() {
    skip_space();
    if (at_end()) fail_here("EOF while parsing a list");
    if (peek() == ']') {
        ++pos_;
        return false;
    }
    if (peek() != ',') fail_here("expected `,` or `]`");
    ++pos_;
    skip_space();
    if (!at_end() && peek() == ']') fail_here("trailing comma");
    return true;
}

// Skipped values go through the same scanning as read ones, so their syntax errors still end the
// read.
void TextSource::skip() {
    switch (shape()) {
        case Shape::object:
            for_each_member([](std::string_view, TextSource& value) { value.skip(); });
            return;
        case Shape::array:
            for_each_element(SIZE_MAX, [](std::size_t, TextSource& value) { value.skip(); });
            return;
        default:
            take_scalar();
            return;
    }
}

void TextSource::expect_end() {
    skip_space();
    // Whitespace after the value is allowed; anything else, such as a second value, is refused.
    if (!at_end()) fail_here("trailing characters");
}

}  // namespace vt::json_text
