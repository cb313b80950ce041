// The one UTF-8 decoder (spelling.h) at every boundary of the encoding, and
// the escapes `escaped` writes on either side of each: controls, C1
// controls, overlong forms, surrogates, the last code point, cut-short
// sequences and the characters that reorder text.
#include "spelling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

// A code point as a number gtest can print.
std::uint32_t number(char32_t cp) {
  return static_cast<std::uint32_t>(cp);
}

// The UTF-8 bytes of code point `cp`, surrogates included (which makes them
// ill-formed, as CESU-8 writes them).
std::string encoded(char32_t cp) {
  const auto byte = [](char32_t b) { return static_cast<char>(b); };
  if (cp < 0x80) {
    return {byte(cp)};
  }
  if (cp < 0x800) {
    return {byte(0xC0 | cp >> 6), byte(0x80 | (cp & 0x3F))};
  }
  if (cp < 0x10000) {
    return {byte(0xE0 | cp >> 12), byte(0x80 | (cp >> 6 & 0x3F)),
            byte(0x80 | (cp & 0x3F))};
  }
  return {byte(0xF0 | cp >> 18), byte(0x80 | (cp >> 12 & 0x3F)),
          byte(0x80 | (cp >> 6 & 0x3F)), byte(0x80 | (cp & 0x3F))};
}

// Every code point decodes from its own bytes to itself, but the
// surrogates, and whatever follows it is left alone; every proper prefix of
// its bytes is no character.
TEST(Decode, EveryCodePointDecodesToItselfButTheSurrogates) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const std::string bytes = encoded(cp);
    const code_point got = decode(bytes + "A");
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (surrogate) {
      ASSERT_EQ(number(got.value), number(kNotUtf8)) << std::hex << number(cp);
      ASSERT_EQ(got.length, 1U) << std::hex << number(cp);
      ASSERT_EQ(utf8_length(bytes), 0U) << std::hex << number(cp);
      continue;
    }
    ASSERT_EQ(number(got.value), number(cp)) << std::hex << number(cp);
    ASSERT_EQ(got.length, bytes.size()) << std::hex << number(cp);
    ASSERT_EQ(utf8_length(bytes), bytes.size()) << std::hex << number(cp);
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      ASSERT_EQ(number(decode(bytes.substr(0, cut)).value), number(kNotUtf8))
          << std::hex << number(cp) << " cut to " << cut;
      ASSERT_EQ(decode(bytes.substr(0, cut) + "A").length, 1U);
    }
  }
}

// Each boundary of the encoding, as decoded and as shown: what `escaped`
// writes follows from the rules of spelling.h, byte by byte.
TEST(Decode, TheBoundariesDecodeAndShowAsDocumented) {
  const struct {
    const char* name;
    std::string bytes;
    char32_t value;  // kNotUtf8: the first byte starts no character
    std::string shown;
  } cases[] = {
      {"U+0000", "\0"s, 0, "\\x00"},
      {"U+001F", "\x1F", 0x1F, "\\x1f"},
      {"U+0020", " ", 0x20, " "},
      {"U+005C, the backslash", "\\", 0x5C, "\\\\"},
      {"U+007E", "~", 0x7E, "~"},
      {"U+007F", "\x7F", 0x7F, "\\x7f"},
      {"U+0080, the first C1 control", "\xC2\x80", 0x80, "\\xc2\\x80"},
      {"U+009B, CSI", "\xC2\x9B", 0x9B, "\\xc2\\x9b"},
      {"U+009F, the last C1 control", "\xC2\x9F", 0x9F, "\\xc2\\x9f"},
      {"U+00A0", "\xC2\xA0", 0xA0, "\xC2\xA0"},
      {"U+07FF", "\xDF\xBF", 0x7FF, "\xDF\xBF"},
      {"U+0800", "\xE0\xA0\x80", 0x800, "\xE0\xA0\x80"},
      {"U+D7FF", "\xED\x9F\xBF", 0xD7FF, "\xED\x9F\xBF"},
      {"U+D800, a surrogate", "\xED\xA0\x80", kNotUtf8, "\\xed\\xa0\\x80"},
      {"U+DFFF, a surrogate", "\xED\xBF\xBF", kNotUtf8, "\\xed\\xbf\\xbf"},
      {"U+E000", "\xEE\x80\x80", 0xE000, "\xEE\x80\x80"},
      {"U+FFFF", "\xEF\xBF\xBF", 0xFFFF, "\xEF\xBF\xBF"},
      {"U+10000", "\xF0\x90\x80\x80", 0x10000, "\xF0\x90\x80\x80"},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {"U+110000", "\xF4\x90\x80\x80", kNotUtf8, "\\xf4\\x90\\x80\\x80"},
      {"a lead byte beyond F4", "\xF5\x80\x80\x80", kNotUtf8,
       "\\xf5\\x80\\x80\\x80"},
      {"FF", "\xFF", kNotUtf8, "\\xff"},
      {"overlong U+0000 (C0 80)", "\xC0\x80", kNotUtf8, "\\xc0\\x80"},
      {"overlong U+007F (C1 BF)", "\xC1\xBF", kNotUtf8, "\\xc1\\xbf"},
      {"overlong U+0000 (E0 80 80)", "\xE0\x80\x80", kNotUtf8,
       "\\xe0\\x80\\x80"},
      {"overlong U+07FF (E0 9F BF)", "\xE0\x9F\xBF", kNotUtf8,
       "\\xe0\\x9f\\xbf"},
      {"overlong U+FFFF (F0 8F BF BF)", "\xF0\x8F\xBF\xBF", kNotUtf8,
       "\\xf0\\x8f\\xbf\\xbf"},
      {"a stray continuation byte", "\x80", kNotUtf8, "\\x80"},
      {"cut short, 2 of 3", "\xE2\x86", kNotUtf8, "\\xe2\\x86"},
      {"cut short, then a letter", "\xF0\x9F\x98P", kNotUtf8,
       "\\xf0\\x9f\\x98P"},
      {"U+061B", "\xD8\x9B", 0x61B, "\xD8\x9B"},
      {"U+061C, the Arabic letter mark", "\xD8\x9C", 0x61C, "\\u{061c}"},
      {"U+200D", "\xE2\x80\x8D", 0x200D, "\xE2\x80\x8D"},
      {"U+200E", "\xE2\x80\x8E", 0x200E, "\\u{200e}"},
      {"U+200F", "\xE2\x80\x8F", 0x200F, "\\u{200f}"},
      {"U+2029", "\xE2\x80\xA9", 0x2029, "\xE2\x80\xA9"},
      {"U+202A", "\xE2\x80\xAA", 0x202A, "\\u{202a}"},
      {"U+202E", "\xE2\x80\xAE", 0x202E, "\\u{202e}"},
      {"U+202F", "\xE2\x80\xAF", 0x202F, "\xE2\x80\xAF"},
      {"U+2065", "\xE2\x81\xA5", 0x2065, "\xE2\x81\xA5"},
      {"U+2066", "\xE2\x81\xA6", 0x2066, "\\u{2066}"},
      {"U+2069", "\xE2\x81\xA9", 0x2069, "\\u{2069}"},
      {"U+206A", "\xE2\x81\xAA", 0x206A, "\xE2\x81\xAA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const code_point got = decode(c.bytes);
    EXPECT_EQ(number(got.value), number(c.value));
    EXPECT_EQ(got.length, c.value == kNotUtf8 ? 1U : c.bytes.size());
    EXPECT_EQ(escaped(c.bytes), c.shown);
    // Between letters, nothing changes: no escape takes a neighbour along.
    EXPECT_EQ(escaped("x" + c.bytes + "y"), "x" + c.shown + "y");
  }
}

}  // namespace

// append_shown takes a short cut for printable ASCII; whatever it is given,
// it appends what shown() gives: every byte alone, every pair of bytes from
// the edges of the cut (blank, tilde, DEL, backslash, controls, UTF-8
// lead and continuation bytes) and the empty name.
TEST(Spelling, AppendShownAppendsWhatShownGives) {
  std::vector<std::string> names{""};
  for (int b = 0; b < 256; ++b) {
    names.emplace_back(1, static_cast<char>(b));
  }
  const std::string edges = std::string(" ~\x7F\\\x1F\x80\xC3\xA9") + "Az";
  for (const char a : edges) {
    for (const char b : edges) {
      names.push_back(std::string{a, b});
    }
  }
  for (const std::string& name : names) {
    std::string out = "x";
    append_shown(out, name);
    std::string want = "x";
    want += shown(name);
    EXPECT_EQ(out, want) << shown(name);
  }
}

// A JSON string as quoted() writes it: printable ASCII and DEL as they are,
// a quote and a backslash escaped, a newline as \n, other controls as
// \u00XX, well-formed UTF-8 as it is but C1 controls and the characters that
// reorder text, which are \uXXXX escapes (both ends of each range, and the
// characters just past them, kept), and a byte that is not UTF-8 as \\xNN
// (the text's own escape, so that the string stays valid JSON). Appended to
// a text, the same bytes follow it.
TEST(Spelling, QuotedWritesEachByteAsJsonCarriesIt) {
  const struct {
    std::string text, want;
  } cases[] = {
      {"", "\"\""},
      {" ~\x7F", "\" ~\x7F\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n", "\"\\n\""},
      {std::string(1, '\0'), "\"\\u0000\""},
      {"\x1F\t", "\"\\u001F\\u0009\""},
      {"\xC3\xA9", "\"\xC3\xA9\""},
      {"\xE9", "\"\\\\xe9\""},
      {"\xC3", "\"\\\\xc3\""},
      {"A\xC2\x9F", "\"A\\u009F\""},
      {"\xC2\x80", "\"\\u0080\""},
      {"\xC2\x9B[2J", "\"\\u009B[2J\""},
      {"\xC2\xA0\x7F", "\"\xC2\xA0\x7F\""},
      {"\xE2\x80\xAA\xE2\x80\xAE", "\"\\u202A\\u202E\""},
      {"\xE2\x80\xA9\xE2\x80\xAF", "\"\xE2\x80\xA9\xE2\x80\xAF\""},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\"\\u2066\\u2069\""},
      {"\xE2\x81\xA5\xE2\x81\xAA", "\"\xE2\x81\xA5\xE2\x81\xAA\""},
      {"\xE2\x80\x8E\xE2\x80\x8F", "\"\\u200E\\u200F\""},
      {"\xE2\x80\x8D\xE2\x80\x90", "\"\xE2\x80\x8D\xE2\x80\x90\""},
      {"\xD8\x9C", "\"\\u061C\""},
      {"\xD8\x9B\xD8\x9D", "\"\xD8\x9B\xD8\x9D\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(::quoted(c.text), c.want) << shown(c.text);
    std::string out = "[";
    append_quoted(out, c.text);
    std::string want = "[";
    want += c.want;
    EXPECT_EQ(out, want) << shown(c.text);
  }
}
