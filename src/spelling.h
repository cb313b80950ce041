// How names are spelled at the edges of the tool, the one place that knows:
// on the console and in JSON with control bytes, bytes that are not UTF-8
// and a backslash escaped, and raw in an input file the tool writes
// (doc/design.md, "Names at the edge").
#ifndef LOSSLESS_SPELLING_H_
#define LOSSLESS_SPELLING_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "input.h"

// The length of the well-formed UTF-8 character at the start of `s`, or 0
// when `s` is empty or its first byte starts none (a stray continuation byte,
// an overlong form, a surrogate, a code point beyond U+10FFFF, or a cut-short
// sequence).
[[nodiscard]] std::size_t utf8_length(std::string_view s);

// What `decode` returns for a byte that starts no well-formed character:
// beyond every code point.
inline constexpr char32_t kNotUtf8 = 0x110000;

// A character at the start of a text: its code point and its length in bytes.
struct code_point {
  char32_t value = kNotUtf8;
  std::size_t length = 0;
};

// The character at the start of `s`: a well-formed one of one to four bytes
// (as `utf8_length` finds it) with its code point, or one byte of anything
// else as kNotUtf8. Empty for an empty `s`. The one decoder of the tool:
// escapes and look-alike names are both found through it.
[[nodiscard]] code_point decode(std::string_view s);

// The number of characters of UTF-8 text, as a terminal lays them out: its
// bytes but continuation bytes.
[[nodiscard]] std::size_t width(std::string_view text);

// `name` safe to print: every control byte (0x00 to 0x1F and 0x7F), every C1
// control (U+0080 to U+009F) and every byte that is not part of a well-formed
// UTF-8 character becomes \xNN (two lowercase hex digits); a character that
// reorders the text around it on a terminal (U+202A to U+202E, U+2066 to
// U+2069, U+200E, U+200F, U+061C) becomes \u{NNNN} (four lowercase hex
// digits); a backslash becomes \\, so that no name shows like an escape;
// everything else is kept. The empty name, which would otherwise show as
// nothing, is "".
[[nodiscard]] std::string shown(std::string_view name);

// Appends `shown(name)` to `out`; a name of printable ASCII alone, the common
// case, goes as it is without a copy of its own.
void append_shown(std::string& out, std::string_view name);

// `width(shown(name))`, without spelling a name of printable ASCII alone.
[[nodiscard]] std::size_t shown_width(std::string_view name);

// The same escapes, but the empty text stays empty: for text shown between
// quotes.
[[nodiscard]] std::string escaped(std::string_view text);

// `text` as a JSON string, quotes included: quotes and backslashes escaped, a
// newline as \n, every other byte below 0x20 as \u00XX, and a byte that is
// not part of well-formed UTF-8 as the four characters \xNN (lowercase, as
// `shown` writes it), and a C1 control (U+0080 to U+009F) or a character that
// reorders the text (as `shown` lists them) as \uXXXX, which a JSON reader
// turns back into the same bytes. Every other byte is kept, so that the text
// of a file comes out byte for byte where JSON can carry it, and none of it
// acts on a terminal that shows the JSON.
[[nodiscard]] std::string quoted(std::string_view text);

// Appends `quoted(text)` to `out`, without a string of its own.
void append_quoted(std::string& out, std::string_view text);

// A name as JSON gives it: as `shown` prints it, but for the empty name,
// which JSON can write as it is.
[[nodiscard]] std::string json_name(std::string_view name);

// Names of the model by number joined by ",", as a component or a side is
// written: as shown (`joined`), or with each name's own bytes, the text of an
// input file that reads back to the same names (`joined_raw`).
[[nodiscard]] std::string joined(const model& m, std::span<const attr> xs);
[[nodiscard]] std::string joined_raw(const model& m, std::span<const attr> xs);

// A dependency as written: its left names joined by ",", "->", its right
// names joined by ",", as shown (`spelled`) or raw (`spelled_raw`).
[[nodiscard]] std::string spelled(const model& m, const dep& d);
[[nodiscard]] std::string spelled_raw(const model& m, const dep& d);

#endif  // LOSSLESS_SPELLING_H_
