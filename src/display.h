// Names on the console. A name may hold any byte, and whoever reads a warning
// or an explanation should see the name without the name acting on their
// terminal: control bytes and bytes that are not UTF-8 are written as \xNN
// escapes, so that a file cannot move the cursor or recolour the screen.
// Printable UTF-8 text, Latin, Greek or any other, is shown as it is.
#ifndef LOSSLESS_DISPLAY_H_
#define LOSSLESS_DISPLAY_H_

#include <cstddef>
#include <string>
#include <string_view>

// `name` safe to print: every control byte (0x00 to 0x1F and 0x7F), every C1
// control (U+0080 to U+009F) and every byte that is not part of a well-formed
// UTF-8 character becomes \xNN (two lowercase hex digits); everything else is
// kept. The empty name, which would otherwise show as nothing, is "".
[[nodiscard]] std::string shown(std::string_view name);

// The same escapes, but the empty text stays empty: for text shown between
// quotes.
[[nodiscard]] std::string escaped(std::string_view text);

// The length of the well-formed UTF-8 character at the start of `s`, or 0
// when `s` is empty or its first byte starts none (a stray continuation byte,
// an overlong form, a surrogate, a code point beyond U+10FFFF, or a cut-short
// sequence).
[[nodiscard]] std::size_t utf8_length(std::string_view s);

#endif  // LOSSLESS_DISPLAY_H_
