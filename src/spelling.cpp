#include "spelling.h"

#include <algorithm>
#include <cstddef>

namespace {

// A control character: C0 (U+0000 to U+001F), DEL and C1 (U+0080 to U+009F).
bool control(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// The characters that reorder the text around them on a terminal: the
// embeddings and overrides U+202A to U+202E, the isolates U+2066 to U+2069,
// the marks U+200E and U+200F and the Arabic letter mark U+061C.
bool bidi(char32_t cp) {
  return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) ||
         cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

void escape(std::string_view bytes, std::string& out) {
  constexpr std::string_view kHex = "0123456789abcdef";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
  }
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const code_point d = decode(text);
    const char32_t cp = d.value;
    const std::string_view c = text.substr(0, d.length);
    if (cp == kNotUtf8 || control(cp)) {
      escape(c, out);
    } else if (cp == '\\') {
      out += "\\\\";  // so that the text \x1b never reads as an escape
    } else if (bidi(cp)) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u{";
      for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(cp >> shift) & 0xF];
      }
      out += '}';
    } else {
      out += c;
    }
    text.remove_prefix(c.size());
  }
  return out;
}

std::string shown(std::string_view name) {
  return name.empty() ? std::string("\"\"") : escaped(name);
}

namespace {

// A name that `shown` leaves as it is.
bool plain(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return c >= 0x20 && c < 0x7F && c != '\\';
  });
}

}  // namespace

void append_shown(std::string& out, std::string_view name) {
  if (plain(name)) {
    out += name;
  } else {
    out += shown(name);
  }
}

std::size_t shown_width(std::string_view name) {
  return plain(name) ? name.size() : width(shown(name));
}

std::size_t utf8_length(std::string_view s) {
  if (s.empty()) {
    return 0;
  }
  const auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(s[i]);
  };
  const unsigned char b = byte(0);
  if (b < 0x80) {
    return 1;
  }
  std::size_t n = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    // The second byte's range is narrowed here: after E0 anything below A0 is overlong, and after
    // ED anything above 9F is a surrogate.
    low = b == 0xE0 ? 0xA0 : 0x80;
    high = b == 0xED ? 0x9F : 0xBF;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    // Likewise, F0 needs at least 90 to avoid an overlong form, and F4 at most 8F to stay within
    // U+10FFFF.
    low = b == 0xF0 ? 0x90 : 0x80;
    high = b == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The size is tested first, which keeps byte(1) and the loop below within `s`.
  if (s.size() < n || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < n; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return n;
}

code_point decode(std::string_view s) {
  if (s.empty()) {
    return {kNotUtf8, 0};
  }
  const std::size_t n = utf8_length(s);
  if (n == 0) {
    return {kNotUtf8, 1};
  }
  // The lead byte keeps 7, 5, 4 or 3 bits; each continuation byte 6.
  constexpr unsigned kLead[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  auto cp = static_cast<char32_t>(static_cast<unsigned char>(s[0]) & kLead[n]);
  for (std::size_t i = 1; i < n; ++i) {
    cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3FU);
  }
  return {cp, n};
}

std::size_t width(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(),
      [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_quoted(out, text);
  return out;
}

void append_quoted(std::string& out, std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  out += '"';
  while (!text.empty()) {
    const auto b = static_cast<unsigned char>(text[0]);
    // Printable ASCII and DEL, the common case, go as they are.
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
      out += static_cast<char>(b);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t n = utf8_length(text);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b == '\n') {
      out += "\\n";
    } else if (b < 0x20) {
      out += "\\u00";
      out += kUpper[b >> 4];
      out += kUpper[b & 0xF];
    } else if (n == 0) {
      out += "\\\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else if (const char32_t c = decode(text).value;
               (c >= 0x80 && c <= 0x9F) || bidi(c)) {
      // A C1 control or a character that reorders the text around it, as a
      // \u escape: the string reads back to the same bytes, and a terminal
      // that shows the JSON is not acted on.
      out += "\\u";
      for (const unsigned shift : {12U, 8U, 4U, 0U}) {
        out += kUpper[(c >> shift) & 0xFU];
      }
      text.remove_prefix(n);
      continue;
    } else {
      out += text.substr(0, n);
      text.remove_prefix(n);
      continue;
    }
    text.remove_prefix(1);
  }
  out += '"';
}

// The result still needs JSON quoting: a double quote in the name passes through unescaped.
std::string json_name(std::string_view name) {
  return name.empty() ? std::string() : shown(name);
}

namespace {

template <class Name>
std::string joined_by(const model& m, std::span<const attr> xs, Name name) {
  std::string out;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (k > 0) {
      out += ',';
    }
    out += name(m.names[xs[k]]);
  }
  return out;
}

std::string_view own(std::string_view name) {
  return name;
}

}  // namespace

std::string joined(const model& m, std::span<const attr> xs) {
  return joined_by(m, xs, shown);
}

std::string joined_raw(const model& m, std::span<const attr> xs) {
  return joined_by(m, xs, own);
}

// An empty side adds nothing, giving "->B", while a side holding the empty name shows as two
// quotes.
std::string spelled(const model& m, const dep& d) {
  return joined(m, m.of(d.lhs)) + "->" + joined(m, m.of(d.rhs));
}

std::string spelled_raw(const model& m, const dep& d) {
  return joined_raw(m, m.of(d.lhs)) + "->" + joined_raw(m, m.of(d.rhs));
}
