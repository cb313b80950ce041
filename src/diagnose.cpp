#include "diagnose.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "spelling.h"

namespace {

// Every warning's sentence, %s standing for what is filled in. The manual page
// quotes each of them (which is why none holds a semicolon: the check that it
// does reads them as a CMake list).
// clang-format off
constexpr std::string_view kLine = "WARNING: line %s: ";
constexpr std::string_view kWhole = "WARNING: ";
constexpr std::string_view kMore = "WARNING: %s more warnings like the one on line %s are not shown\n";
constexpr std::string_view kWideText = "the input looks like UTF-16 text, but it is read as UTF-8, so its names hold NUL bytes: save it as UTF-8";
constexpr std::string_view kNulByte = "%s holds a NUL byte, which was read as part of a name";
constexpr std::string_view kNoComponent = "the input has no component line, so the decomposition cannot be lossless";
constexpr std::string_view kComment = "%s looks like a comment, but there are no comments: it was read as %s";
constexpr std::string_view kAsComponent = "a component";
constexpr std::string_view kAsDependency = "a dependency";
constexpr std::string_view kArrowLike = "%s holds no \"->\", so it was read as a component (a dependency is written %s)";
constexpr std::string_view kBlankLine = "%s holds only blanks or tabs, so it was read as a component of the empty name";
constexpr std::string_view kEmptyName = "%s has an empty name at a comma or the arrow, which was read as a name of its own";
constexpr std::string_view kSecondArrow = "%s has a second \"->\", and what follows it, %s, was ignored";
constexpr std::string_view kShorthand = "the name %s was read as one name, though the other names are single letters (for separate names write %s)";
constexpr std::string_view kLetterCase = "the name %s differs from %s (line %s) only in letter case, so they were read as two names";
constexpr std::string_view kLookAlike = "the name %s differs from %s (line %s) only by invisible or look-alike characters (%s), so they were read as two names";
constexpr std::string_view kLabel = "%s begins with the label %s, which was read as part of the name %s (without the label the line is %s)";
constexpr std::string_view kLabelOnly = "%s holds only a label, which was read as a component of one name (leave the line out)";
constexpr std::string_view kInnerBlank = "%s has a blank inside the name %s, which was read as part of that name (names are separated by commas)";
constexpr std::string_view kMultivalued = "%s holds \"->>\", which was read as a functional dependency on a name beginning with \">\" (--mvd reads it as a multivalued dependency)";
constexpr std::string_view kOutside = "dependency attribute \"%s\" is in no component";
constexpr std::string_view kWholeSchema = "%s holds every name the components hold, so it was read as a component that makes any decomposition lossless (if it names the schema, leave the line out: the schema is every name the components hold)";
constexpr std::string_view kSchemaLost = "%s holds every name the components hold, so it was read as a component that makes any decomposition lossless (if it names the schema, the other components leave out %s, so the decomposition is not lossless)";
constexpr std::string_view kSchemaMeant = "%s names the whole schema, every name the components hold (leave the line out: as meant it would be a component that makes any decomposition lossless)";
constexpr std::string_view kSchemaMeantLost = "%s names the whole schema, but no other component holds %s, so the decomposition is not lossless (the input holds no schema: the schema is every name the components hold)";
constexpr std::string_view kAnswer = "%s looks like an answer, but only --grade reads answers (from lines that begin with \"keys:\", \"cover:\" or \"nf:\"), so it was read as %s (leave the line out)";
constexpr std::string_view kBrackets = "%s holds names in braces or brackets, which were read as part of the names (without them the line is %s)";
constexpr std::string_view kEndComment = "%s ends with the comment %s, which was read as part of a name, but there are no comments (without it the line is %s)";
constexpr std::string_view kFinalMark = "%s ends with %s, which was read as part of a name (without it the line is %s)";
constexpr std::string_view kSemicolon = "%s has a semicolon between names, which was read as part of a name (names are separated by commas: the line is then %s)";
constexpr std::string_view kSpacedSide = "%s has a blank inside the name %s, which was read as part of that name (names are separated by commas: the line is then %s)";
constexpr std::string_view kSeveral = "%s holds %s dependencies, which were read as one up to the second \"->\" (write each on a line of its own: %s)";
// clang-format on

constexpr std::size_t kKinds = static_cast<std::size_t>(slip::several) + 1;

// `format` with each %s replaced by the next of `args`.
std::string fill(std::string_view format,
                 std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t at = format.find("%s"); at != std::string_view::npos;
       at = format.find("%s")) {
    out += format.substr(0, at);
    out += *arg++;
    format.remove_prefix(at + 2);
  }
  out += format;
  return out;
}

// Text from the input between quotes, escaped, and cut short (at a character,
// followed by "...") when it is long: a warning stays one readable line.
std::string excerpt(std::string_view text) {
  constexpr std::size_t kLongest = 60;
  std::string_view cut = text;
  if (cut.size() > kLongest) {
    // Back to the start of a character: at most three continuation bytes.
    std::size_t end = kLongest;
    while (end > kLongest - 3 &&
           (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
      --end;
    }
    cut = text.substr(0, end);
  }
  return '"' + escaped(cut) + '"' + (cut.size() < text.size() ? "..." : "");
}

std::string number(std::uint32_t n) {
  return std::to_string(n);
}

// --- Encoding -------------------------------------------------------------

// UTF-16 text, with a byte-order mark or without: of ASCII-range characters,
// every other byte is NUL. Judged on the first 64 bytes.
bool wide(std::string_view text) {
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
    return true;
  }
  const std::size_t n =
      std::min<std::size_t>(text.size(), 64) & ~std::size_t{1};
  if (n == 0) {
    return false;
  }
  for (std::size_t zero = 0; zero < 2; ++zero) {
    bool all = true;
    for (std::size_t i = 0; i < n && all; ++i) {
      all = (text[i] == '\0') == (i % 2 == zero);
    }
    if (all) {
      return true;
    }
  }
  return false;
}

// --- Names that look the same ---------------------------------------------

// What a character looks like: nothing (zero-width characters, the byte-order
// mark, the soft hyphen), a blank (the no-break and other wide blanks), or an
// ASCII letter (Cyrillic, Greek and full-width letters drawn the same). 0 for
// a character that looks like itself.
char lookalike(char32_t c) {
  constexpr char kNothing = '\x7F';
  struct pair {
    char32_t from;
    char to;
  };
  static constexpr pair kTable[] = {
      {0x00A0, ' '},      {0x00AD, kNothing}, {0x0391, 'A'},
      {0x0392, 'B'},      {0x0395, 'E'},      {0x0396, 'Z'},
      {0x0397, 'H'},      {0x0399, 'I'},      {0x039A, 'K'},
      {0x039C, 'M'},      {0x039D, 'N'},      {0x039F, 'O'},
      {0x03A1, 'P'},      {0x03A4, 'T'},      {0x03A5, 'Y'},
      {0x03A7, 'X'},      {0x03BF, 'o'},      {0x0405, 'S'},
      {0x0406, 'I'},      {0x0408, 'J'},      {0x0410, 'A'},
      {0x0412, 'B'},      {0x0415, 'E'},      {0x041A, 'K'},
      {0x041C, 'M'},      {0x041D, 'H'},      {0x041E, 'O'},
      {0x0420, 'P'},      {0x0421, 'C'},      {0x0422, 'T'},
      {0x0425, 'X'},      {0x0430, 'a'},      {0x0435, 'e'},
      {0x043E, 'o'},      {0x0440, 'p'},      {0x0441, 'c'},
      {0x0443, 'y'},      {0x0445, 'x'},      {0x0455, 's'},
      {0x0456, 'i'},      {0x0458, 'j'},      {0x180E, kNothing},
      {0x200B, kNothing}, {0x200C, kNothing}, {0x200D, kNothing},
      {0x202F, ' '},      {0x2060, kNothing}, {0x3000, ' '},
      {0xFEFF, kNothing},
  };
  if (c == kNotUtf8) {
    return '\0';
  }
  if (c >= 0x2000 && c <= 0x200A) {
    return ' ';
  }
  if (c >= 0xFF21 && c <= 0xFF3A) {
    return static_cast<char>('A' + (c - 0xFF21));
  }
  if (c >= 0xFF41 && c <= 0xFF5A) {
    return static_cast<char>('a' + (c - 0xFF41));
  }
  const auto it =
      std::lower_bound(std::begin(kTable), std::end(kTable), c,
                       [](const pair& p, char32_t x) { return p.from < x; });
  return it != std::end(kTable) && it->from == c ? it->to : '\0';
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// What a name looks like on paper, into `out`: look-alikes as the letters
// they resemble, invisible characters dropped, blanks at either end dropped,
// small letters.
void likeness(std::string_view name, std::string& out) {
  out.clear();
  // Most names are ASCII: nothing to look up, the letters lowered.
  if (std::all_of(name.begin(), name.end(), [](char b) {
        return static_cast<unsigned char>(b) < 0x80;
      })) {
    const std::string_view kept = trim(name);
    out.resize(kept.size());
    std::transform(kept.begin(), kept.end(), out.begin(), lower);
    return;
  }
  while (!name.empty()) {
    const auto [c, n] = decode(name);
    const char like = c >= 0x80 ? lookalike(c) : '\0';
    if (like == '\0') {
      for (const char b : name.substr(0, n)) {
        out += lower(b);
      }
    } else if (like != '\x7F') {
      out += lower(like);
    }
    name.remove_prefix(n);
  }
  const std::string_view kept = trim(out);
  out.erase(0, static_cast<std::size_t>(kept.data() - out.data()));
  out.resize(kept.size());
}

// The characters of `name` that look like something else, as U+XXXX.
void odd_characters(std::string_view name, std::string& out) {
  const std::string_view hex = "0123456789ABCDEF";
  while (!name.empty()) {
    const auto [c, n] = decode(name);
    if (c >= 0x80 && lookalike(c) != '\0') {
      std::string code = "U+";
      for (int shift = 12; shift >= 0; shift -= 4) {
        code += hex[(c >> shift) & 0xF];
      }
      if (out.find(code) == std::string::npos) {
        out += out.empty() ? "" : ", ";
        out += code;
      }
    }
    name.remove_prefix(n);
  }
}

bool same_but_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lower(x) == lower(y); });
}

// The line each name is first used on.
std::vector<std::uint32_t> first_lines(const model& m) {
  std::vector<std::uint32_t> first(m.names.size(), 0);
  const auto see = [&](slice s, std::uint32_t line) {
    for (const attr c : m.of(s)) {
      if (first[c] == 0 || line < first[c]) {
        first[c] = line;
      }
    }
  };
  for (const component& c : m.comps) {
    see(c.names, c.line);
  }
  for (const dep_lines* all : {&m.deps, &m.mvds}) {
    for (const dep& d : *all) {
      see(d.lhs, d.line);
      see(d.rhs, d.line);
    }
  }
  for (const join_dep& j : m.joins) {
    for (const slice part : j.parts) {
      see(part, j.line);
    }
  }
  return first;
}

// The line each name is first used on, worked out when first asked for: most
// files need it for no name.
class first_use {
 public:
  explicit first_use(const model& m) : m_(m) {}
  std::uint32_t operator()(attr c) {
    if (lines_.empty()) {
      lines_ = first_lines(m_);
    }
    return lines_[c];
  }

 private:
  const model& m_;
  std::vector<std::uint32_t> lines_;
};

// Names that differ only in letter case or by characters that look like
// others: each against the first name that looks the same. Names are
// numbered in the order they are first used, so the earlier name comes
// first. The likenesses are not kept: names are sorted by a hash of theirs,
// and only names of equal hash are compared.
void twins(const model& m, first_use& first, std::vector<warning>& out) {
  std::vector<std::uint64_t> by_hash(m.names.size());
  std::string mine;
  for (attr c = 0; c < m.names.size(); ++c) {
    likeness(m.names[c], mine);
    const auto h = static_cast<std::uint32_t>(std::hash<std::string>{}(mine));
    by_hash[c] = std::uint64_t{h} << 32 | c;
  }
  std::sort(by_hash.begin(), by_hash.end());
  std::vector<std::pair<attr, attr>> pairs;  // (name, its earlier twin)
  std::string theirs;
  for (std::size_t i = 0; i < by_hash.size();) {
    std::size_t end = i + 1;
    while (end < by_hash.size() && by_hash[end] >> 32 == by_hash[i] >> 32) {
      ++end;
    }
    // A run of equal hash, earlier names first: each name against the
    // earliest name of the run that looks the same.
    for (std::size_t k = i + 1; k < end; ++k) {
      const auto c = static_cast<attr>(by_hash[k]);
      likeness(m.names[c], mine);
      for (std::size_t j = i; j < k; ++j) {
        const auto o = static_cast<attr>(by_hash[j]);
        likeness(m.names[o], theirs);
        if (theirs == mine) {
          pairs.emplace_back(c, o);
          break;
        }
      }
    }
    i = end;
  }
  std::sort(pairs.begin(), pairs.end());
  for (const auto& [c, o] : pairs) {
    const std::string_view name = m.names[c];
    const std::string_view other = m.names[o];
    const std::string where = number(first(o));
    if (same_but_case(name, other)) {
      out.push_back(
          {first(c), slip::letter_case,
           fill(kLetterCase, {excerpt(name), excerpt(other), where})});
    } else {
      std::string odd;
      odd_characters(other, odd);
      odd_characters(name, odd);
      out.push_back(
          {first(c), slip::look_alike,
           fill(kLookAlike, {excerpt(name), excerpt(other), where, odd})});
    }
  }
}

// --- Textbook shorthand ---------------------------------------------------

bool capital(char c) {
  return c >= 'A' && c <= 'Z';
}

bool letter(char c) {
  return capital(c) || (c >= 'a' && c <= 'z');
}

bool capitals(std::string_view name) {
  return name.size() >= 2 && std::all_of(name.begin(), name.end(), capital);
}

// Whether the names are single letters and runs of capitals, both.
bool shorthand_file(const model& m) {
  bool single = false;
  bool run = false;
  for (const std::string_view name : m.names) {
    if (name.size() == 1 && letter(name[0])) {
      single = true;
    } else if (capitals(name)) {
      run = true;
    } else if (!name.empty()) {
      return false;
    }
  }
  return single && run;
}

// "ABC" written as "A,B,C".
std::string spread(std::string_view name) {
  std::string out;
  for (const char c : name) {
    out += out.empty() ? "" : ",";
    out += c;
  }
  return out;
}

// --- One line -------------------------------------------------------------

// What the line checks need besides the line, worked out once.
struct scan {
  const model& m;
  bool shorthand;  // whether the file is written in textbook shorthand
  std::optional<attr> empty;  // the empty name's number, if any
};

// The bytes some check of a line looks for, so that most lines are passed
// over in one look at each byte: every mark of `arrow_like` and of a label
// holds one of "-=>:" or 0xE2 (which leads the arrows and the dashes), NUL is
// a slip of its own, a name with a blank inside holds a blank or a tab, a
// label in parentheses holds "(", a comment starts with one of "#%;/-" (or
// with blanks), and a comment after the names, a final mark, a semicolon or
// brackets hold one of "#/.;{[".
enum : std::uint8_t {
  has_mark = 1,
  has_nul = 2,
  leads = 4,
  has_gap = 8,
  has_slip = 16,
  has_head = 32  // ":" or "=", which end an answer's or a label's head
};
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : std::string_view("-=>:\xE2")) {
    kinds[static_cast<unsigned char>(c)] = has_mark;
  }
  kinds[0] = has_nul;
  for (const char c : std::string_view(" \t(")) {
    kinds[static_cast<unsigned char>(c)] = has_gap;
  }
  for (const char c : std::string_view("#/.;{[")) {
    kinds[static_cast<unsigned char>(c)] |= has_slip;
  }
  for (const char c : std::string_view("#%;/- \t")) {
    kinds[static_cast<unsigned char>(c)] |= leads;
  }
  for (const char c : std::string_view(":=")) {
    kinds[static_cast<unsigned char>(c)] |= has_head;
  }
  return kinds;
}();

std::uint8_t byte_kinds(std::string_view line) {
  std::uint8_t kinds = 0;
  for (const char c : line) {
    kinds |= kByteKinds[static_cast<unsigned char>(c)];
  }
  return kinds & (has_mark | has_nul | has_gap | has_slip);
}

// Whether `line` starts, blanks aside, as a comment does: #, //, --, %, ;.
bool comment(std::string_view line) {
  while (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    line.remove_prefix(1);
  }
  if (line.empty()) {
    return false;
  }
  switch (line[0]) {
    case '#':
    case '%':
    case ';':
      return true;
    case '/':
    case '-':
      return line.size() > 1 && line[1] == line[0];
    default:
      return false;
  }
}

bool has_empty(const scan& s, slice names) {
  return s.empty.has_value() &&
         std::find(s.m.of(names).begin(), s.m.of(names).end(), *s.empty) !=
             s.m.of(names).end();
}

// Whether no check can find anything on the component line `line` of names
// `names`: the common case, decided without a call.
bool plain(std::string_view line, slice names, const scan& s) {
  return !s.shorthand &&
         (kByteKinds[static_cast<unsigned char>(line[0])] & leads) == 0 &&
         byte_kinds(line) == 0 && !has_empty(s, names);
}

// Whether no check can find anything on the dependency line `line`, `d`:
// no comment, label, answer, blank, slip or NUL, one arrow not followed by
// ">", no empty name. Most dependency lines are such, decided in one look
// at each byte.
bool plain(std::string_view line, const dep& d, const scan& s) {
  if (s.shorthand ||
      (kByteKinds[static_cast<unsigned char>(line[0])] & leads) != 0) {
    return false;
  }
  // The arrows are counted on the same look at each byte (two never
  // overlap): one, not followed by ">", is the line's only arrow.
  std::uint8_t kinds = 0;
  std::size_t arrows = 0;
  std::size_t arrow = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    kinds |= kByteKinds[static_cast<unsigned char>(line[i])];
    if (line[i] == '>' && i > 0 && line[i - 1] == '-') {
      ++arrows;
      arrow = i - 1;
    }
  }
  if ((kinds & (has_nul | has_gap | has_slip | has_head)) != 0) {
    return false;
  }
  return arrows == 1 && arrow + 2 < line.size() && line[arrow + 2] != '>' &&
         !has_empty(s, d.lhs) && !has_empty(s, d.rhs);
}

// `line` with the `size` bytes at `at` written as an arrow, trimmed around it.
std::string with_arrow(std::string_view line, std::size_t at,
                       std::size_t size) {
  return std::string(trim(line.substr(0, at))) + "->" +
         std::string(trim(line.substr(at + size)));
}

// A component line that reads as a dependency written another way: the form
// it probably means, or nothing. Arrows of other kinds count wherever they
// stand; "-", ">", "=" and ":" only inside a name whose parts on either side
// are names of the file, or single characters (so "first-name" is a name).
std::string arrow_like(std::string_view line, const model& m) {
  // "- >", an arrow with blanks inside, and a dash that only looks like "-"
  // before ">", blanks or none between: the minus sign U+2212, the en and em
  // dashes U+2013 and U+2014 and the hyphen U+2010, as word processors write
  // them.
  for (const std::string_view dash :
       {"-", "\xE2\x88\x92", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\x90"}) {
    for (std::size_t at = line.find(dash); at != std::string_view::npos;
         at = line.find(dash, at + 1)) {
      std::size_t end = at + dash.size();
      while (end < line.size() && (line[end] == ' ' || line[end] == '\t')) {
        ++end;
      }
      // "->" itself makes a dependency line, which is never looked at here.
      if ((dash.size() > 1 || end > at + 1) && end < line.size() &&
          line[end] == '>') {
        return with_arrow(line, at, end + 1 - at);
      }
    }
  }
  for (const std::string_view arrow :
       {"=>", "\xE2\x86\x92", "\xE2\x9F\xB6", "\xE2\x87\x92"}) {
    if (const std::size_t at = line.find(arrow);
        at != std::string_view::npos && !trim(line.substr(0, at)).empty() &&
        !trim(line.substr(at + arrow.size())).empty()) {
      return with_arrow(line, at, arrow.size());
    }
  }
  constexpr std::string_view marks = "-=>:";
  for (std::size_t at = line.find_first_of(marks); at != std::string_view::npos;
       at = line.find_first_of(marks, at + 1)) {
    const std::size_t from = line.find_last_of(',', at) + 1;  // npos + 1 == 0
    const std::size_t to = std::min(line.find(',', at), line.size());
    const std::string_view left = trim(line.substr(from, at - from));
    const std::string_view right = trim(line.substr(at + 1, to - at - 1));
    // "A=>", "A:-B": no name on one side of this one.
    if (left.empty() || right.empty() ||
        left.find_first_of(marks) != std::string_view::npos ||
        right.find_first_of(marks) != std::string_view::npos) {
      continue;
    }
    if (m.find(left).has_value() || m.find(right).has_value() ||
        (left.size() == 1 && right.size() == 1)) {
      return with_arrow(line, at, 1);
    }
  }
  return "";
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

bool word_character(char c) {
  return letter(c) || (c >= '0' && c <= '9') || c == '_';
}

// A line that begins with a label, as textbooks name a schema: "R1: A,B",
// "R1 = A,B", "R1(A,B,C)" (on a component line), "FD1: A->B". The label is a
// word that is no name of the file; what follows ":" or "=" is a list (it
// holds a comma, or its first name is a name of the file), so that "B:C"
// with B a name, or "emp:id->name", stay what `arrow_like` makes of them.
struct labelled {
  std::string_view label;
  std::string_view rest;  // the line without the label, trimmed; may be empty
};

std::optional<labelled> label_of(std::string_view line, bool component,
                                 const model& m) {
  const std::string_view t = trim(line);
  if (t.empty() || !letter(t[0])) {
    return std::nullopt;
  }
  std::size_t end = 1;
  while (end < t.size() && word_character(t[end])) {
    ++end;
  }
  const std::string_view word = t.substr(0, end);
  std::size_t at = end;
  while (at < t.size() && blank(t[at])) {
    ++at;
  }
  // The mark first: most lines go on with a comma or an arrow, and need no
  // look-up of the word.
  if (at == t.size() ||
      std::string_view("(:=").find(t[at]) == std::string_view::npos ||
      m.find(word).has_value()) {
    return std::nullopt;
  }
  if (t[at] == '(') {
    if (!component || t.back() != ')') {
      return std::nullopt;
    }
    const std::string_view inner = trim(t.substr(at + 1, t.size() - at - 2));
    return inner.empty() ? std::nullopt
                         : std::optional<labelled>({word, inner});
  }
  if ((t[at] != ':' && t[at] != '=') ||
      (at + 1 < t.size() &&
       std::string_view("-=>:").find(t[at + 1]) != std::string_view::npos)) {
    return std::nullopt;
  }
  const std::string_view rest = trim(t.substr(at + 1));
  if (rest.empty()) {
    return component ? std::optional<labelled>({word, rest}) : std::nullopt;
  }
  // A word that ends in a digit, as "R1" or "FD1", is a label whatever
  // follows: when every line has one, no name of the file is written as it
  // was meant.
  const std::size_t first = std::min(rest.find("->"), rest.size());
  if (rest.find(',') != std::string_view::npos ||
      (word.back() >= '0' && word.back() <= '9') ||
      m.find(trim(rest.substr(0, first))).has_value()) {
    return labelled{word, rest};
  }
  return std::nullopt;
}

// Whether `line` reads as an answer to the exercise rather than as part of
// it: "Keys: A,D", "Candidate keys: A", "Cover: A->B", "NF: BCNF", "Answer:
// lossless". Before the first ":" or "=" stand words of letters only, no name
// of the file, the first or the last of them one an answer is headed by.
bool answer(std::string_view line, const model& m) {
  const std::string_view t = trim(line);
  const std::size_t at = t.find_first_of(":=");
  if (at == std::string_view::npos ||
      (at + 1 < t.size() &&
       std::string_view("-=>:").find(t[at + 1]) != std::string_view::npos)) {
    return false;
  }
  const std::string_view head = trim(t.substr(0, at));
  if (head.empty() || !std::all_of(head.begin(), head.end(), [](char c) {
        return letter(c) || blank(c);
      })) {
    return false;
  }
  std::string low;
  for (const char c : head) {
    low += lower(c);
  }
  const std::string_view words = low;
  const std::string_view head_word =
      words.substr(0, words.find_first_of(" \t"));
  const std::string_view last_word =
      words.substr(words.find_last_of(" \t") + 1);
  const auto among = [](std::string_view w,
                        std::initializer_list<std::string_view> all) {
    return std::find(all.begin(), all.end(), w) != all.end();
  };
  return (among(head_word,
                {"answer", "answers", "solution", "result", "verdict", "keys",
                 "key", "cover", "nf", "target"}) ||
          among(last_word,
                {"answer", "keys", "key", "cover", "nf", "form", "forms"})) &&
         !m.find(head).has_value();
}

// A list of names wrapped in braces, brackets or parentheses: what is
// inside, or nothing.
std::optional<std::string_view> unwrapped(std::string_view list) {
  const std::string_view t = trim(list);
  if (t.size() < 2) {
    return std::nullopt;
  }
  const std::size_t kind = std::string_view("{[(").find(t.front());
  if (kind == std::string_view::npos || t.back() != "}])"[kind]) {
    return std::nullopt;
  }
  // "{A}->{B}" is two lists, not one from "{" to "}".
  const std::string_view inner = t.substr(1, t.size() - 2);
  const char pair[] = {"{[("[kind], "}])"[kind], '\0'};
  if (inner.find_first_of(pair) != std::string_view::npos) {
    return std::nullopt;
  }
  return trim(inner);
}

// The dependencies of a line that holds more than one, "A->B, B->C" or
// "{A->B; B->C}": between two arrows, the last comma or semicolon parts one
// right side from the next left side. Empty for a line of one dependency, or
// of a second arrow with no such mark before it ("A->B->C").
std::vector<std::string_view> several(std::string_view list) {
  std::string_view t = trim(list);
  if (const auto inner = unwrapped(t); inner.has_value()) {
    t = *inner;
  }
  std::vector<std::string_view> out;
  std::size_t from = 0;  // where the dependency being cut begins
  std::size_t arrow = t.find("->");
  for (std::size_t next = t.find("->", arrow + 2);
       next != std::string_view::npos; next = t.find("->", arrow + 2)) {
    const std::size_t cut = t.substr(0, next).find_last_of(",;");
    if (cut == std::string_view::npos || cut < arrow + 2 ||
        t.substr(arrow + 2).starts_with('>')) {
      return {};
    }
    out.push_back(trim(t.substr(from, cut - from)));
    from = cut + 1;
    arrow = next;
  }
  if (out.empty() || t.substr(arrow + 2).starts_with('>')) {
    return {};
  }
  out.push_back(trim(t.substr(from)));
  return out;
}

// A line as it was meant, the slips that the warnings about it name undone:
// what each of them suggests, one line for all.
struct meaning {
  std::string_view comment;          // a comment after the names, from its mark
  std::string_view mark;             // a final "." or ";"
  std::optional<labelled> label;     // a label before the names
  bool brackets = false;             // names in braces or brackets
  bool semicolons = false;           // ";" between names
  std::string spaced;                // a dependency name with a blank for ","
  std::string meant;                 // the line with all of these undone,
                                     // unless `same`
  bool same = false;                 // whether there is nothing to undo
  std::vector<std::string> several;  // the dependencies of a line of more
                                     // than one, each as meant
};

std::string mended_dependency(std::string_view list, const model& m,
                              meaning& r);

// The start of a comment after the names: "#" or "//" after a blank, with
// text before it. npos when there is none.
std::size_t end_comment(std::string_view line) {
  for (std::size_t at = line.find_first_of("#/"); at != std::string_view::npos;
       at = line.find_first_of("#/", at + 1)) {
    // "# ," and "# ->" end a name ("order #"), not the line.
    if (at > 0 && blank(line[at - 1]) && !trim(line.substr(0, at)).empty() &&
        (line.substr(at).starts_with("//") ||
         (line[at] == '#' && !line.substr(at + 1).starts_with(',') &&
          !line.substr(at + 1).starts_with("->")))) {
      return at;
    }
  }
  return std::string_view::npos;
}

// Whether `piece`, one name as read, is names with blanks for commas: it
// holds a blank, and a word of it is a single character or a name of the
// file ("C D", not "first name").
bool spaced_name(std::string_view piece, const model& m) {
  if (std::none_of(piece.begin(), piece.end(), blank)) {
    return false;
  }
  for (std::string_view rest = trim(piece); !rest.empty();) {
    std::size_t end = 0;
    while (end < rest.size() && !blank(rest[end])) {
      ++end;
    }
    const std::string_view word = rest.substr(0, end);
    if (utf8_length(word) == word.size() || m.find(word).has_value()) {
      return true;
    }
    rest = trim(rest.substr(end));
  }
  return false;
}

// Whether `mended_list` leaves `list` as it is, trimmed: the common case,
// told without building the text.
bool unmended(std::string_view list, bool side, const model& m) {
  if (list.find(';') != std::string_view::npos) {
    return false;
  }
  if (!side) {
    return true;
  }
  for (std::size_t from = 0;;) {
    const std::size_t to = std::min(list.find(',', from), list.size());
    if (spaced_name(list.substr(from, to - from), m)) {
      return false;
    }
    if (to == list.size()) {
      return true;
    }
    from = to + 1;
  }
}

// The names of `list` with semicolons for commas, and for a dependency's
// side also blanks between names for commas (into `spaced`, the first such
// name): one text.
std::string mended_list(std::string_view list, bool side, const model& m,
                        bool& semicolons, std::string& spaced) {
  std::string text(trim(list));
  if (text.find(';') != std::string::npos) {
    semicolons = true;
    std::replace(text.begin(), text.end(), ';', ',');
  }
  if (!side) {
    return text;
  }
  std::string out;
  for (const std::string_view piece : explode(text, ",")) {
    out += out.empty() ? "" : ",";
    if (!spaced_name(piece, m)) {
      out += piece;
      continue;
    }
    if (spaced.empty()) {
      spaced = piece;
    }
    for (std::string_view rest = piece; !rest.empty();) {
      std::size_t end = 0;
      while (end < rest.size() && !blank(rest[end])) {
        ++end;
      }
      out += rest.substr(0, end);
      rest = trim(rest.substr(end));
      out += rest.empty() ? "" : ",";
    }
  }
  return out;
}

// How `line` (a component line when `component`) was meant. A dependency's
// right side after a second arrow, or after "->>", is kept as written.
meaning meant(std::string_view line, bool component, const model& m) {
  meaning r;
  std::string_view body = line;
  if (const std::size_t at = end_comment(body); at != std::string_view::npos) {
    r.comment = trim(body.substr(at));
    body = body.substr(0, at);
  }
  body = trim(body);
  if (body.size() >= 2 && (body.back() == '.' || body.back() == ';') &&
      body[body.size() - 2] != '.' && body[body.size() - 2] != ';') {
    r.mark = body.substr(body.size() - 1);
    body = trim(body.substr(0, body.size() - 1));
  }
  r.label = label_of(body, component, m);
  std::string_view list = r.label.has_value() ? r.label->rest : body;
  if (component) {
    if (const auto inner = unwrapped(list); inner.has_value()) {
      r.brackets = true;
      list = *inner;
    }
    r.same = r.comment.empty() && r.mark.empty() && !r.label.has_value() &&
             !r.brackets && unmended(list, false, m);
    if (!r.same) {
      r.meant = mended_list(list, false, m, r.semicolons, r.spaced);
    }
    return r;
  }
  const std::size_t arrow = list.find("->");
  if (arrow == std::string_view::npos) {
    r.meant = list;  // a label of a line that is no dependency any more
    r.same = r.comment.empty() && r.mark.empty() && !r.label.has_value();
    return r;
  }
  if (const auto parts = several(list); !parts.empty()) {
    for (std::string_view part : parts) {
      if (const auto l = label_of(part, false, m); l.has_value()) {
        part = l->rest;  // "FD1: A->B; FD2: B->C"
      }
      meaning one;
      one.meant = mended_dependency(part, m, one);
      r.several.push_back(one.same ? std::string(trim(part)) : one.meant);
    }
    return r;
  }
  r.meant = mended_dependency(list, m, r);
  return r;
}

// The dependency `list`, "X->Y", with brackets, semicolons and blanks for
// commas undone (noted in `r`); nothing when there is none (`r.same`).
std::string mended_dependency(std::string_view list, const model& m,
                              meaning& r) {
  const std::size_t arrow = list.find("->");
  std::string_view lhs = list.substr(0, arrow);
  std::string_view rhs = list.substr(arrow + 2);
  const bool as_written = rhs.starts_with('>') || rhs.find("->") != rhs.npos;
  for (std::string_view* side : {&lhs, &rhs}) {
    if (side == &rhs && as_written) {
      continue;
    }
    if (const auto inner = unwrapped(*side); inner.has_value()) {
      r.brackets = true;
      *side = *inner;
    }
  }
  r.same = r.comment.empty() && r.mark.empty() && !r.label.has_value() &&
           !r.brackets && unmended(lhs, true, m) &&
           (as_written || unmended(rhs, true, m));
  if (r.same) {
    return "";
  }
  return mended_list(lhs, true, m, r.semicolons, r.spaced) + "->" +
         (as_written ? std::string(rhs)
                     : mended_list(rhs, true, m, r.semicolons, r.spaced));
}

// The first name on a component line with a blank inside it, or nothing.
// Names of several words are a name each on a line of such names
// ("first name,last name"), so the line counts when it holds one name (a
// title, "A B", "Answer: lossless") or when a word of the name is a single
// character or a name of the file ("A B,C").
std::optional<std::string_view> inner_blank(const component& comp,
                                            const model& m) {
  for (const attr c : m.of(comp.names)) {
    const std::string_view name = m.names[c];
    if (std::none_of(name.begin(), name.end(), blank)) {
      continue;
    }
    if (comp.names.size == 1) {
      return name;
    }
    std::string_view rest = name;
    while (!rest.empty()) {
      std::size_t end = 0;
      while (end < rest.size() && !blank(rest[end])) {
        ++end;
      }
      const std::string_view word = rest.substr(0, end);
      if (utf8_length(word) == word.size() || m.find(word).has_value()) {
        return name;
      }
      rest = trim(rest.substr(end));
    }
  }
  return std::nullopt;
}

// The first name on `line`: up to its first comma or arrow, trimmed.
std::string_view first_name(std::string_view line) {
  return trim(
      line.substr(0, std::min({line.find(','), line.find("->"), line.size()})));
}

// A component line that may name the whole schema, looked at once every
// line is seen: one holding every name of the model, or one whose names as
// meant (see `meant`) differ from those read.
struct noted {
  std::uint32_t line;
  std::string_view text;
  std::size_t index;               // of the line in `model::comps`
  bool mended;                     // whether `names` holds the names meant
  std::vector<std::string> names;  // as meant, when `mended`
};

// The warnings that tell how line `n` was meant, every slip of it undone
// into `full`.
void tell_meaning(std::string_view line, std::uint32_t n, const meaning& r,
                  std::string_view full, std::vector<warning>& out) {
  const auto add = [&](slip kind, std::string text) {
    out.push_back({n, kind, std::move(text)});
  };
  if (r.brackets) {
    add(slip::brackets, fill(kBrackets, {excerpt(line), excerpt(full)}));
  }
  if (!r.comment.empty()) {
    add(slip::end_comment,
        fill(kEndComment, {excerpt(line), excerpt(r.comment), excerpt(full)}));
  }
  if (!r.mark.empty()) {
    add(slip::final_mark,
        fill(kFinalMark, {excerpt(line), excerpt(r.mark), excerpt(full)}));
  }
  if (r.semicolons) {
    add(slip::semicolon, fill(kSemicolon, {excerpt(line), excerpt(full)}));
  }
}

// Notes component line `n`, `line`, number `index` of the components, for
// `whole_schema` when it may name the whole schema: it holds every name as
// read, or its names as meant, `full`, are other names than those read.
void note_schema(std::string_view line, std::uint32_t n, const component& comp,
                 std::size_t index, const meaning& r, std::string_view full,
                 const scan& s, std::vector<noted>& notes) {
  const model& m = s.m;
  // In textbook shorthand "ABC" means A,B,C: a line of it may be the schema
  // too.
  const auto names = m.of(comp.names);
  const bool runs =
      s.shorthand && std::any_of(names.begin(), names.end(),
                                 [&](attr c) { return capitals(m.names[c]); });
  const bool mended = r.label.has_value() || r.brackets || !r.comment.empty() ||
                      !r.mark.empty() || r.semicolons || runs;
  if (!mended && (comp.set.size != m.inside || m.rows.size() < 3)) {
    return;
  }
  noted note{n, line, index, mended, {}};
  if (mended && !full.empty()) {
    for (const std::string_view name : explode(full, ",")) {
      if (s.shorthand && capitals(name)) {
        for (const char c : name) {
          note.names.emplace_back(1, c);
        }
      } else {
        note.names.emplace_back(name);
      }
    }
  }
  notes.push_back(std::move(note));
}

// The warnings about dependency line `n`, `line`, meant as `as_meant`.
void tell_dependency(std::string_view line, std::uint32_t n, const meaning& r,
                     std::string_view as_meant, const model& m,
                     std::vector<warning>& out) {
  const auto add = [&](slip kind, std::string text) {
    out.push_back({n, kind, std::move(text)});
  };
  if (!r.several.empty()) {
    // One advice for the line: each dependency as meant, its label, braces
    // and marks undone.
    std::string each;
    for (const std::string& one : r.several) {
      each += each.empty() ? "" : ", ";
      each += excerpt(one);
    }
    add(slip::several,
        fill(kSeveral,
             {excerpt(line),
              number(static_cast<std::uint32_t>(r.several.size())), each}));
    return;
  }
  if (r.label.has_value()) {
    add(slip::label,
        fill(kLabel, {excerpt(line), excerpt(r.label->label),
                      excerpt(first_name(line)), excerpt(as_meant)}));
  }
  tell_meaning(line, n, r, as_meant, out);
  if (!r.spaced.empty()) {
    add(slip::spaced_side, fill(kSpacedSide, {excerpt(line), excerpt(r.spaced),
                                              excerpt(as_meant)}));
  }
  const std::size_t arrow = line.find("->");
  if (!m.multivalued && line.substr(arrow + 2).starts_with('>')) {
    add(slip::multivalued, fill(kMultivalued, {excerpt(line)}));
  }
  if (const std::size_t again = line.find("->", arrow + 2);
      again != std::string_view::npos) {
    add(slip::second_arrow,
        fill(kSecondArrow, {excerpt(line), excerpt(line.substr(again + 2))}));
  }
}

// The warnings about one line, read as `comp` (number `index`) or as `d`. A
// component line that may name the whole schema goes to `notes`.
void look_at(std::string_view line, std::uint32_t n, const component* comp,
             std::size_t index, const dep* d, const scan& s,
             std::vector<warning>& out, std::vector<noted>& notes) {
  const model& m = s.m;
  const auto add = [&](slip kind, std::string text) {
    out.push_back({n, kind, std::move(text)});
  };
  const std::uint8_t kinds = byte_kinds(line);
  if ((kinds & has_nul) != 0) {
    add(slip::nul_byte, fill(kNulByte, {excerpt(line)}));
  }
  if (comment(line)) {
    add(slip::comment,
        fill(kComment, {excerpt(line), comp ? kAsComponent : kAsDependency}));
    return;
  }
  if (comp != nullptr) {
    if (comp->names.size == 1 && has_empty(s, comp->names)) {
      add(slip::blank_line, fill(kBlankLine, {excerpt(line)}));
      return;
    }
    if (has_empty(s, comp->names)) {
      add(slip::empty_name, fill(kEmptyName, {excerpt(line)}));
    }
  } else if (has_empty(s, d->lhs) || has_empty(s, d->rhs)) {
    add(slip::empty_name, fill(kEmptyName, {excerpt(line)}));
  }
  if ((kinds & has_mark) != 0 && answer(line, m)) {
    add(slip::answer_line,
        fill(kAnswer, {excerpt(line), comp ? kAsComponent : kAsDependency}));
    return;
  }
  // Every dependency line holds the marks of "->": only one with a blank, a
  // mark of a slip or a label's ":" or "=" can mean something else.
  const bool looked =
      comp != nullptr ? (kinds & (has_mark | has_gap | has_slip)) != 0
                      : (kinds & (has_gap | has_slip)) != 0 ||
                            line.find_first_of(":=") != line.npos ||
                            line.find("->", line.find("->") + 2) != line.npos;
  meaning r;
  if (looked) {
    r = meant(line, comp != nullptr, m);
  } else {
    r.same = true;
  }
  const std::string_view as_meant =
      r.same ? trim(line) : std::string_view(r.meant);
  if (comp != nullptr) {
    // A dependency written another way says more than the blanks around
    // its arrow.
    std::string fix;
    if ((kinds & has_mark) != 0) {
      fix = arrow_like(as_meant, m);
    }
    const std::string_view full = fix.empty() ? as_meant : fix;
    if (fix.empty()) {
      note_schema(line, n, *comp, index, r, full, s, notes);
    }
    if (r.label.has_value()) {
      add(slip::label,
          r.label->rest.empty()
              ? fill(kLabelOnly, {excerpt(line)})
              : fill(kLabel, {excerpt(line), excerpt(r.label->label),
                              excerpt(first_name(line)), excerpt(full)}));
      tell_meaning(line, n, r, full, out);
      return;
    }
    tell_meaning(line, n, r, full, out);
    if (!fix.empty()) {
      add(slip::arrow_like, fill(kArrowLike, {excerpt(line), excerpt(fix)}));
    }
    if ((kinds & has_gap) != 0 && fix.empty() && r.comment.empty()) {
      if (const auto name = inner_blank(*comp, m); name.has_value()) {
        add(slip::inner_blank,
            fill(kInnerBlank, {excerpt(line), excerpt(*name)}));
      }
    }
  } else {
    tell_dependency(line, n, r, as_meant, m, out);
  }
  if (s.shorthand) {
    const std::array<slice, 2> sides =
        comp ? std::array{comp->names, slice{}} : std::array{d->lhs, d->rhs};
    for (const slice side : sides) {
      for (const attr c : m.of(side)) {
        if (capitals(m.names[c])) {
          add(slip::shorthand, fill(kShorthand, {excerpt(m.names[c]),
                                                 excerpt(spread(m.names[c]))}));
          return;
        }
      }
    }
  }
}

// The warnings about a multivalued dependency line, read under --mvd, as
// for a functional one: an empty name at a comma or the arrow, and a second
// arrow whose text was ignored.
void look_at_multivalued(std::string_view line, std::uint32_t n, const dep& d,
                         const scan& s, std::vector<warning>& out) {
  if (has_empty(s, d.lhs) || has_empty(s, d.rhs)) {
    out.push_back({n, slip::empty_name, fill(kEmptyName, {excerpt(line)})});
  }
  const std::size_t arrow = line.find("->");
  if (const std::size_t again = line.find("->", arrow + 3);
      again != std::string_view::npos) {
    out.push_back(
        {n, slip::second_arrow,
         fill(kSecondArrow, {excerpt(line), excerpt(line.substr(again + 2))})});
  }
}

// The names of component line `i`, each once: as meant for a mended line of
// `notes` (`note`), as read for the others; into `out`.
void distinct_names(const model& m, std::size_t i, const noted* note,
                    std::vector<std::string_view>& out) {
  out.clear();
  if (note != nullptr && note->mended) {
    out.assign(note->names.begin(), note->names.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  } else {
    for (const attr c : m.of(m.comps[i].set)) {
      out.push_back(m.names[c]);
    }
  }
}

// A line found to name the whole schema.
struct schema_line {
  std::uint32_t line;
  std::string_view text;  // empty until looked up, for a line not noted
  bool mended;            // whether its names are read otherwise than meant
  std::string lost;       // the names no other line holds, or ""
};

// The whole-schema lines and, for each, the names no other line holds, when
// some line's names are read otherwise than meant: every line's names are
// gathered by their text, and any line may hold every name as meant.
std::vector<schema_line> schema_as_meant(const model& m,
                                         const std::vector<noted>& notes) {
  std::vector<const noted*> note_of(m.comps.size(), nullptr);
  for (const noted& note : notes) {
    note_of[note.index] = &note;
  }
  std::unordered_map<std::string_view, std::uint32_t> lines_holding;
  std::vector<std::string_view> mine;
  for (std::size_t i = 0; i < m.comps.size(); ++i) {
    distinct_names(m, i, note_of[i], mine);
    for (const std::string_view name : mine) {
      ++lines_holding[name];
    }
  }
  const std::size_t every = lines_holding.size();
  // The lines of every name, and whether two other sets of names stand
  // beside them.
  std::uint32_t full = 0;
  std::vector<std::vector<std::string_view>> others;
  for (std::size_t i = 0; i < m.comps.size(); ++i) {
    distinct_names(m, i, note_of[i], mine);
    if (mine.size() == every) {
      ++full;
    } else if (others.size() < 2) {
      std::sort(mine.begin(), mine.end());
      if (others.empty() || others[0] != mine) {
        others.push_back(mine);
      }
    }
  }
  std::vector<schema_line> found;
  if (others.size() < 2) {
    return found;
  }
  for (std::size_t i = 0; i < m.comps.size(); ++i) {
    distinct_names(m, i, note_of[i], mine);
    if (mine.size() != every) {
      continue;
    }
    std::string lost;
    for (const std::string_view name : mine) {
      if (lines_holding[name] == full) {
        lost += lost.empty() ? "" : ",";
        lost += name;
      }
    }
    const noted* note = note_of[i];
    found.push_back({m.comps[i].line, note ? note->text : std::string_view(),
                     note != nullptr && note->mended, std::move(lost)});
  }
  return found;
}

// The same when every line's names are the names read: the lines of `notes`
// hold the one set of every name, and the other sets are the model's other
// rows.
std::vector<schema_line> schema_as_read(const model& m,
                                        const std::vector<noted>& notes) {
  std::vector<schema_line> found;
  if (m.rows.size() < 3) {
    return found;
  }
  std::vector<bool> elsewhere(m.names.size(), false);
  for (const std::uint32_t r : m.rows) {
    const slice set = m.comps[r].set;
    if (set.size < m.inside) {
      for (const attr c : m.of(set)) {
        elsewhere[c] = true;
      }
    }
  }
  std::string lost;
  for (const attr c : m.of(m.comps[notes.front().index].set)) {
    if (!elsewhere[c]) {
      lost += lost.empty() ? "" : ",";
      lost += m.names[c];
    }
  }
  for (const noted& note : notes) {
    found.push_back({note.line, note.text, false, lost});
  }
  return found;
}

// The component lines of `notes` that hold every name the components hold,
// as meant, beside at least two other sets of names: such a line is the
// schema written above its decomposition, which makes any decomposition
// lossless. Its warning replaces those that would keep it a component.
void whole_schema(std::string_view text, const model& m,
                  const std::vector<noted>& notes, std::vector<warning>& out) {
  if (notes.empty()) {
    return;
  }
  const bool mended = std::any_of(notes.begin(), notes.end(),
                                  [](const noted& n) { return n.mended; });
  std::vector<schema_line> found =
      mended ? schema_as_meant(m, notes) : schema_as_read(m, notes);
  if (found.empty()) {
    return;
  }
  std::vector<std::uint32_t> lines;
  bool unseen = false;
  for (const schema_line& f : found) {
    lines.push_back(f.line);
    unseen = unseen || f.text.empty();
  }
  // The text of lines found that no note holds, read again.
  if (unseen) {
    std::size_t k = 0;
    each_line(text, [&](std::string_view line, std::uint32_t n) {
      while (k < found.size() && found[k].line < n) {
        ++k;
      }
      if (k < found.size() && found[k].line == n && found[k].text.empty()) {
        found[k].text = line;
      }
    });
  }
  std::erase_if(out, [&](const warning& w) {
    return (w.kind == slip::label || w.kind == slip::brackets ||
            w.kind == slip::end_comment || w.kind == slip::final_mark ||
            w.kind == slip::semicolon || w.kind == slip::inner_blank ||
            w.kind == slip::shorthand) &&
           std::binary_search(lines.begin(), lines.end(), w.line);
  });
  for (const schema_line& f : found) {
    // A line read as every name makes the decomposition lossless; one that
    // only means them (a label, braces) does not, but would as meant.
    const std::string_view one = f.mended ? kSchemaMeant : kWholeSchema;
    const std::string_view lost_one = f.mended ? kSchemaMeantLost : kSchemaLost;
    out.push_back({f.line, slip::whole_schema,
                   f.lost.empty()
                       ? fill(one, {excerpt(f.text)})
                       : fill(lost_one, {excerpt(f.text), excerpt(f.lost)})});
  }
}

}  // namespace

std::vector<warning> diagnose(std::string_view text, const model& m) {
  std::vector<warning> out;
  const bool utf16 = wide(text);
  if (utf16) {
    out.push_back({0, slip::wide_text, std::string(kWideText)});
  } else {
    if (m.comps.empty()) {
      out.push_back({0, slip::no_component, std::string(kNoComponent)});
    }
    const scan s{m, shorthand_file(m), m.find("")};
    std::vector<noted> notes;
    std::size_t ci = 0;
    std::size_t di = 0;
    std::size_t mi = 0;
    each_line(text, [&](std::string_view line, std::uint32_t n) {
      const component* comp = nullptr;
      component here{};
      const dep* d = nullptr;
      dep there{};
      const std::size_t index = ci;
      if (ci < m.comps.size() && m.comps[ci].line == n) {
        here = m.comps[ci++];
        comp = &here;
        if (plain(line, comp->names, s)) {
          if (here.set.size == m.inside && m.rows.size() >= 3) {
            notes.push_back({n, line, index, false, {}});
          }
          return;
        }
      } else if (di < m.deps.size() && m.deps[di].line == n) {
        there = m.deps[di++];
        d = &there;
        if (plain(line, *d, s)) {
          return;
        }
      } else if (mi < m.mvds.size() && m.mvds[mi].line == n) {
        look_at_multivalued(line, n, m.mvds[mi++], s, out);
        return;
      } else {
        return;  // not a line of `m`'s text
      }
      look_at(line, n, comp, index, d, s, out, notes);
    });
    whole_schema(text, m, notes, out);
  }
  first_use first(m);
  if (!utf16) {
    twins(m, first, out);
  }
  for (const attr c : m.outside) {
    out.push_back(
        {first(c), slip::outside, fill(kOutside, {escaped(m.names[c])})});
  }
  std::stable_sort(
      out.begin(), out.end(),
      [](const warning& a, const warning& b) { return a.line < b.line; });
  return out;
}

std::string rendered(std::span<const warning> found, std::size_t shown) {
  std::array<std::size_t, kKinds> total{};
  std::array<std::uint32_t, kKinds> first{};
  for (const warning& w : found) {
    const auto k = static_cast<std::size_t>(w.kind);
    if (total[k]++ == 0) {
      first[k] = w.line;
    }
  }
  const auto limit = [&](std::size_t k) {
    return total[k] <= shown + 1 ? total[k] : shown;
  };
  std::string out;
  std::array<std::size_t, kKinds> written{};
  std::vector<std::size_t> cut;  // kinds not all written, in order of first
  for (const warning& w : found) {
    const auto k = static_cast<std::size_t>(w.kind);
    if (written[k] >= limit(k)) {
      if (written[k]++ == limit(k)) {
        cut.push_back(k);
      }
      continue;
    }
    ++written[k];
    if (w.line == 0) {
      out += kWhole;
    } else {
      out += fill(kLine, {number(w.line)});
    }
    out += w.text;
    out += '\n';
  }
  for (const std::size_t k : cut) {
    out += fill(kMore, {number(static_cast<std::uint32_t>(total[k] - shown)),
                        number(first[k])});
  }
  return out;
}

std::string meant_line(std::string_view line, const model& m) {
  const bool component = line.find("->") == std::string_view::npos;
  const meaning r = meant(line, component, m);
  if (!r.several.empty()) {
    std::string out;
    for (const std::string& one : r.several) {
      out += out.empty() ? "" : "\n";
      out += one;
    }
    return out;
  }
  std::string out = r.same ? std::string(trim(line)) : r.meant;
  if (component) {
    if (std::string fix = arrow_like(out, m); !fix.empty()) {
      return fix;
    }
  }
  return out;
}

std::string likeness(std::string_view name) {
  std::string out;
  likeness(name, out);
  return out;
}
