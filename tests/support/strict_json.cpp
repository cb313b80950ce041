/*
 * Turns a JSON text into a json_value tree in one left-to-right pass, or stops at the first error
 * with its byte offset. The reader's parsing methods share a position and an error text. An error
 * makes more() false, so their loops end, the calls unwind and the tree built so far is dropped.
 * One UTF-8 length check serves both the strings inside JSON and the validation of a whole text.
 */
#include "strict_json.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {

// The length of the well-formed UTF-8 sequence at the start of `s`, or 0.
// The ranges are those of the Unicode standard's table of well-formed byte
// sequences (table 3-7).
std::size_t utf8_length(std::string_view s) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(s[k]);
  };
  // The size test comes first, so a sequence cut off by the end of `s` gives 0 instead of a read
  // past the end.
  const auto within = [&](std::size_t k, unsigned lo, unsigned hi) {
    return k < s.size() && byte(k) >= lo && byte(k) <= hi;
  };
  if (s.empty()) {
    return 0;
  }
  const unsigned lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    return within(1, 0x80, 0xBF) ? 2 : 0;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
    const unsigned hi = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
    return within(1, lo, hi) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;  // no overlong form
    const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    return within(1, lo, hi) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

// `code` (a scalar value) appended to `out` as UTF-8.
void put_utf8(std::string& out, std::uint32_t code) {
  const auto put = [&](std::uint32_t x) {
    out += static_cast<char>(static_cast<unsigned char>(x));
  };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // U+20AC comes out as E2, 82 and AC: its top 4 bits, the middle 6 and the low 6, each under
    // its marker bits.
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xF0 | (code >> 18));
    put(0x80 | ((code >> 12) & 0x3F));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A recursive-descent reader over the grammar of RFC 8259, section 2 on.
class reader {
 public:
  explicit reader(std::string_view text) : text_(text) {}

  // `at` is the end of the text on success and the place of the first error otherwise. A reader
  // serves one call, since neither the position nor the error is reset.
  json_read run() {
    json_read out;
    skip_space();
    json_value v = value(0);
    skip_space();
    if (error_.empty() && at_ != text_.size()) {
      fail("text after the value");
    }
    out.error = error_;
    out.at = at_;
    if (error_.empty()) {
      out.value = std::move(v);
    }
    return out;
  }

 private:
  [[nodiscard]] bool more() const {
    return error_.empty() && at_ < text_.size();
  }
  [[nodiscard]] char peek() const { return text_[at_]; }

  // The first reason wins: while the calls unwind, outer levels fail as well (an array no longer
  // finds its bracket), and those later messages must not hide the cause.
  void fail(std::string why) {
    if (error_.empty()) {
      error_ = std::move(why);
    }
  }

  void skip_space() {
    while (more() && (peek() == ' ' || peek() == '\t' || peek() == '\n' ||
                      peek() == '\r')) {
      ++at_;
    }
  }

  bool take(char c) {
    if (more() && peek() == c) {
      ++at_;
      return true;
    }
    return false;
  }

  bool word(std::string_view w) {
    if (text_.substr(at_).starts_with(w)) {
      at_ += w.size();
      return true;
    }
    return false;
  }

  json_value value(std::size_t depth) {
    json_value v;
    if (!more()) {
      fail("a value is missing");
      return v;
    }
    switch (peek()) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        v.is = json_value::kind::string;
        v.text = string();
        return v;
      default:
        break;
    }
    if (word("null")) {
      return v;
    }
    if (word("true")) {
      v.is = json_value::kind::boolean;
      v.flag = true;
      return v;
    }
    if (word("false")) {
      v.is = json_value::kind::boolean;
      return v;
    }
    if (peek() == '-' || is_digit(peek())) {
      v.is = json_value::kind::number;
      v.text = number();
      return v;
    }
    fail("no value starts here");
    return v;
  }

  json_value array(std::size_t depth) {
    json_value v;
    v.is = json_value::kind::array;
    // The outermost array or object has depth 1, so 256 levels are read and the 257th is refused
    // before any of its contents. Objects test the same limit.
    if (depth > kMaxDepth) {
      fail("nested too deeply");
      return v;
    }
    ++at_;  // '['
    skip_space();
    if (take(']')) {
      return v;
    }
    // After a comma a value is required, so "[1,]" fails in value() on the "]". An error inside an
    // element makes take(',') false and ends the loop.
    do {
      skip_space();
      v.elements.push_back(value(depth));
      skip_space();
    } while (take(','));
    if (!take(']')) {
      fail("an array does not end with ]");
    }
    return v;
  }

  json_value object(std::size_t depth) {
    json_value v;
    v.is = json_value::kind::object;
    if (depth > kMaxDepth) {
      fail("nested too deeply");
      return v;
    }
    ++at_;  // '{'
    skip_space();
    if (take('}')) {
      return v;
    }
    do {
      skip_space();
      if (!more() || peek() != '"') {
        fail("a member name is not a string");
        return v;
      }
      std::string name = string();
      if (std::find(v.names.begin(), v.names.end(), name) != v.names.end()) {
        fail("a member is named twice");
        return v;
      }
      skip_space();
      if (!take(':')) {
        fail("a member name is not followed by :");
        return v;
      }
      skip_space();
      // The name is stored just before its value, so the two lists stay in step for find(), which
      // uses an index of one in the other.
      v.names.push_back(std::move(name));
      v.members.push_back(value(depth));
      skip_space();
    } while (take(','));
    if (!take('}')) {
      fail("an object does not end with }");
    }
    return v;
  }

  // The four hexadecimal digits of a \u escape, or nullopt.
  std::optional<std::uint32_t> hex4() {
    // at_ never passes the end, so the subtraction cannot wrap. The loop below reads text_ without
    // asking more(), which makes this test its only bound.
    if (text_.size() - at_ < 4) {
      return std::nullopt;
    }
    std::uint32_t code = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text_[at_++];
      code <<= 4;
      if (is_digit(c)) {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return code;
  }

  // The scalar value of a \u escape whose "\u" is read, a surrogate pair
  // joined; nullopt when it is malformed or a lone half of a pair.
  std::optional<std::uint32_t> unicode_escape() {
    const auto high = hex4();
    if (!high || (*high >= 0xDC00 && *high <= 0xDFFF)) {
      return std::nullopt;
    }
    if (*high < 0xD800 || *high > 0xDBFF) {
      return high;
    }
    if (!word("\\u")) {
      return std::nullopt;
    }
    const auto low = hex4();
    if (!low || *low < 0xDC00 || *low > 0xDFFF) {
      return std::nullopt;
    }
    // The halves carry 10 bits apiece above an offset of 0x10000: D83D and DE00 give 0x10000 +
    // 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((*high - 0xD800) << 10) + (*low - 0xDC00);
  }

  // One escape whose backslash is read, appended decoded to `out`.
  void escape(std::string& out) {
    if (!more()) {
      fail("a string ends in a backslash");
      return;
    }
    const char c = text_[at_++];
    // The two strings run in parallel: "n" is at index 5 of `from`, and index 5 of `to` is the
    // line feed.
    const std::string_view from = "\"\\/bfnrt";
    const std::string_view to = "\"\\/\b\f\n\r\t";
    if (const auto k = from.find(c); k != std::string_view::npos) {
      out += to[k];
    } else if (c != 'u') {
      fail("a string holds an escape JSON does not have");
    } else if (const auto code = unicode_escape()) {
      put_utf8(out, *code);
    } else {
      fail("a string holds a malformed \\u escape or a lone surrogate");
    }
  }

  std::string string() {
    std::string out;
    ++at_;  // '"'
    // A failing branch need not move at_: the error makes more() false, which ends the loop.
    while (more() && peek() != '"') {
      const auto c = static_cast<unsigned char>(peek());
      if (c < 0x20) {
        fail("a string holds a raw control byte");
      } else if (c == '\\') {
        ++at_;
        escape(out);
      } else if (const std::size_t n = utf8_length(text_.substr(at_)); n > 0) {
        out.append(text_.substr(at_, n));
        at_ += n;
      } else {
        fail("a string holds a byte that is not well-formed UTF-8");
      }
    }
    if (!take('"')) {
      fail("a string does not end with \"");
    }
    return out;
  }

  void digits(std::string_view what) {
    if (!more() || !is_digit(peek())) {
      fail(std::string(what) + " has no digit");
      return;
    }
    while (more() && is_digit(peek())) {
      ++at_;
    }
  }

  std::string number() {
    const std::size_t start = at_;
    take('-');
    // A zero ends the integer part, so "0.5" and "-0" are read and "01" is refused.
    if (take('0')) {
      if (more() && is_digit(peek())) {
        fail("a number has a leading zero");
      }
    } else {
      digits("a number");
    }
    if (take('.')) {
      digits("a fraction");
    }
    if (take('e') || take('E')) {
      // At most one sign is taken, so in "1e+-5" digits() meets the "-" and fails.
      if (!take('+')) {
        take('-');
      }
      digits("an exponent");
    }
    return std::string(text_.substr(start, at_ - start));
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

const json_value* json_value::find(std::string_view name) const {
  const auto it = std::find(names.begin(), names.end(), name);
  // The pointer leads into this value's own `members`, so it goes stale when that list changes or
  // the value is destroyed.
  return it == names.end()
             ? nullptr
             : &members[static_cast<std::size_t>(it - names.begin())];
}

json_read read_json(std::string_view text) {
  return reader(text).run();
}

// An empty text is well-formed. The step n is never more than what is left, so remove_prefix()
// stays within bounds.
bool valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = utf8_length(text);
    if (n == 0) {
      return false;
    }
    text.remove_prefix(n);
  }
  return true;
}
