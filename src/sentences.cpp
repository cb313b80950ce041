/*
 * Turns the results of analysing a relational decomposition into readable sections. Each sentence
 * keeps words, names and line breaks as separate runs, and names stay raw bytes until
 * append_console renders them. Small builders compose sentences, section functions file them as
 * blocks, and for_each_section hands the sections to a sink in a fixed order: components and
 * chase, verdict, preservation, then the further analyses if present. A sink that returns false
 * stops the rest. Long sections travel in pieces, each carrying a callback that can make the
 * section again. The functions at the end render single sentences as plain strings.
 */
#include "sentences.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "spelling.h"

// The bytes go in first because a run records where its text ends, not where it starts. Words "ab"
// followed by the name "c" give ends 2 and 3. A break adds no bytes, so its end equals that of the
// run before it.
void sentence::push(span::kind is, std::string_view bytes) {
  text_ += bytes;
  runs_.push_back(run_of(is, text_.size()));
}

// Neighbouring words are merged by moving the end of the last run: "a" and then "b" make one run
// ending at 2. Empty words leave no run at all, so a sentence has no two word runs side by side
// however it was put together.
void sentence::add_words(std::string_view words) {
  if (words.empty()) {
    return;
  }
  if (!runs_.empty() && kind_of(runs_.back()) == span::kind::words) {
    text_ += words;
    runs_.back() = run_of(span::kind::words, text_.size());
  } else {
    push(span::kind::words, words);
  }
}

void sentence::add_name(std::string_view raw) {
  // Names are not merged as words are. Two names in a row stay two runs, and an empty name still
  // gets a run, so the boundaries between names survive whatever bytes they hold.
  push(span::kind::name, raw);
}

void sentence::add_break() {
  push(span::kind::wrap, {});
}

void sentence::add(const sentence& other) {
  reserve(other.size(), other.text_.size());
  for (const span x : other) {
    if (x.is == span::kind::words) {
      // Words pass through add_words rather than push so that the first run of `other` can join a
      // word run that ends this sentence. Pushing it directly would leave two word runs next to
      // each other.
      add_words(x.text);
    } else {
      push(x.is, x.text);
    }
  }
}

void sentence::reserve(std::size_t runs, std::size_t bytes) {
  // To size when empty; otherwise growing as appending does, so that a
  // sentence built by many appends is not moved at each of them.
  const auto grow = [](auto& v, std::size_t need) {
    if (need > v.capacity()) {
      // A non-empty buffer with capacity 100 that needs 101 goes to 200, while an empty one that
      // needs 101 asks for just that. Asking for the exact need each time could move the text at
      // every append.
      v.reserve(v.empty() ? need : std::max(need, 2 * v.capacity()));
    }
  };
  grow(runs_, runs_.size() + runs);
  grow(text_, text_.size() + bytes);
}

// Both buffers must be emptied together, since the runs are offsets into the text. The chase
// section clears one sentence before each step in order to reuse its room.
void sentence::clear() {
  text_.clear();
  runs_.clear();
}

// A run starts where the one before it ends, and run 0 starts at 0. `k` must be below the number
// of runs. The span is a view into this sentence's text, so a later append or clear can leave it
// dangling.
span sentence::operator[](std::size_t k) const {
  const std::size_t start = k == 0 ? 0 : end_of(runs_[k - 1]);
  return span{kind_of(runs_[k]),
              std::string_view(text_).substr(start, end_of(runs_[k]) - start)};
}

std::string_view role_name(block_role r) {
  // Indexed by the numeric value of the role, so the order here has to follow the order of the
  // enumerators. A role added to the enum needs its name at the same place, or the lookup reads
  // the wrong entry or runs past the end.
  static constexpr std::string_view kNames[] = {"",        "title", "end",
                                                "verdict", "form",  "breach"};
  return kNames[static_cast<std::size_t>(r)];
}

namespace {

std::string num(std::size_t n) {
  return std::to_string(n);
}

// The digits of `n` as words, without a string of their own: a chase shows
// several numbers in each of its many steps.
class digits {
 public:
  explicit digits(std::size_t n)
      : size_(static_cast<std::size_t>(
            std::to_chars(buf_.data(), buf_.data() + buf_.size(), n).ptr -
            buf_.data())) {}
  operator std::string_view() const {  // NOLINT(google-explicit-constructor)
    // The view points into this object, so it is good only while the object lives. In `out +=
    // digits(n)` the temporary lasts to the end of the statement, by which time the digits have
    // been copied into the sentence.
    return {buf_.data(), size_};
  }

 private:
  // Twenty characters hold the largest 64-bit value, 18446744073709551615, which has exactly
  // twenty digits; to_chars writes no terminator. The buffer must stay declared before the size:
  // members are initialised in declaration order, and the size's initialiser writes the digits
  // into the buffer.
  std::array<char, 20> buf_{};
  std::size_t size_;
};

// A sentence being built: `+` appends words (each newline in them a break),
// names, or another sentence, so that a sentence reads as the text says it.
struct said {
  sentence s;
};

said& operator+=(said& a, std::string_view words) {
  // Most words hold no newline, and are short: a loop finds that sooner
  // than a call.
  if (std::none_of(words.begin(), words.end(),
                   [](char c) { return c == '\n'; })) {
    a.s.add_words(words);
    return a;
  }
  // "a\nb" becomes words, break, words. A newline at the end leaves a break as the last run, and
  // two newlines in a row give two breaks, because the empty words between them add no run.
  while (!words.empty()) {
    const std::size_t end = std::min(words.find('\n'), words.size());
    a.s.add_words(words.substr(0, end));
    if (end < words.size()) {
      a.s.add_break();
    }
    // Without a newline `end` is already the full size, and removing `end + 1` bytes would go past
    // the end of the view, which is undefined. The minimum makes the last round remove exactly
    // what is left.
    words.remove_prefix(std::min(end + 1, words.size()));
  }
  return a;
}

said& operator+=(said& a, said&& b) {
  // An empty left side takes over the other sentence's buffers instead of copying them. Room
  // reserved earlier in `a` is given up by this, so code that reserves first appends in place
  // instead of adding a whole sentence.
  if (a.s.empty()) {
    a.s = std::move(b.s);
  } else {
    a.s.add(b.s);
  }
  return a;
}

// The left side is taken by value, so a chain of `+` on temporaries moves one growing sentence
// along. Loops that extend a named sentence write `std::move(out) + ...` for the same reason;
// without the move each round would copy all that was built so far.
said operator+(said a, std::string_view words) {
  a += words;
  return a;
}

said operator+(said a, said b) {
  a += std::move(b);
  return a;
}

said operator+(std::string_view words, said b) {
  return (said{} + words) + std::move(b);
}

said words(std::string_view text) {
  return said{} + text;
}

// One name, its own bytes.
said name(std::string_view raw) {
  said out;
  out.s.add_name(raw);
  return out;
}

// Appends the names of the model by number to `out`, joined by ",".
void put_names(said& out, const model& m, std::span<const attr> xs) {
  // The commas are words and the names are names, so a comma that belongs to a name stays
  // distinguishable from a separator until the text is rendered. An empty list appends nothing;
  // callers that want something said for it test for it first.
  for (std::size_t k = 0; k < xs.size(); ++k) {
    if (k > 0) {
      out.s.add_words(",");
    }
    out.s.add_name(m.names[xs[k]]);
  }
}

// The bytes of names `xs` joined by ",".
std::size_t bytes_of(const model& m, std::span<const attr> xs) {
  // Starts at one byte per name for the commas, one more than needed. For A and BC this gives 2 +
  // 1 + 2 = 5, while "A,BC" takes 4. The result is used to reserve room, so being slightly high
  // does no harm.
  std::size_t n = xs.size();
  for (const attr x : xs) {
    n += m.names[x].size();
  }
  return n;
}

// Names of the model by number, to append to a sentence in place (`append`)
// rather than build as a sentence of their own.
struct listed_names {
  // Holds a reference and a span, no copies, so the model and the list of names must outlive the
  // append that uses them.
  const model& m;
  std::span<const attr> xs;
};

void append_part(said& out, std::string_view words) {
  out += words;
}

void append_part(said& out, const listed_names& n) {
  put_names(out, n.m, n.xs);
}

// Appends each of `parts`, words or names, to `out`, in place.
template <class... Parts>
void append(said& out, const Parts&... parts) {
  (append_part(out, parts), ...);
}

// Names of the model by number joined by ",", as a component or a side is
// written.
said names(const model& m, std::span<const attr> xs) {
  said out;
  // n names and n - 1 commas make 2n - 1 runs, so both buffers get their room once instead of
  // growing name by name.
  out.s.reserve(2 * xs.size(), bytes_of(m, xs));
  put_names(out, m, xs);
  return out;
}

// A dependency as written, with `arrow` ("->" or "->>") between its sides.
said dependency(const model& m, const dep& d, std::string_view arrow = "->") {
  return names(m, m.of(d.lhs)) + arrow + names(m, m.of(d.rhs));
}

said rule_said(const model& m, const rule& r) {
  return names(m, r.lhs) + "->" + name(m.names[r.rhs]);
}

// The blocks of a section, one kind each.
void add(section& s, block_kind kind, std::size_t depth, said text) {
  block& b = s.items.emplace_back();
  b.kind = kind;
  b.depth = depth;
  b.spans = std::move(text.s);
}

void heading(section& s, said text) {
  add(s, block_kind::heading, 0, std::move(text));
}

void paragraph(section& s, said text) {
  add(s, block_kind::paragraph, 0, std::move(text));
}

void entry(section& s, said text) {
  // Depth 1 puts the entry under its heading or paragraph, which have depth 0. closure_lines turns
  // each level into two spaces.
  add(s, block_kind::entry, 1, std::move(text));
}

// Marks the block just added as the one of `role` (sentences.h).
void mark(section& s, block_role role) {
  // Acts on whatever block was added last, so it has to follow its block directly and through the
  // same section. On a section without blocks back() would be undefined.
  s.items.back().role = role;
}

void table(section& s, text_table t) {
  block b;
  b.kind = block_kind::table;
  b.depth = 1;
  // The table is immutable and held through a shared pointer, so copying the block shares the
  // cells instead of copying them, which matters for large tableaux.
  b.table = std::make_shared<const text_table>(std::move(t));
  s.items.push_back(std::move(b));
}

// How a step shows a side of a dependency: in full up to kSideWidth
// characters (`shown` is every name), otherwise the names that fit and how
// many there are (`cut`).
struct side_shape {
  std::size_t shown = 0;
  bool cut = false;
};

side_shape shape_of(const model& m, std::span<const attr> xs) {
  std::size_t wide = 0;
  // Measures the side as it would be written in full, counting a comma before each name but the
  // first. It stops as soon as the limit is passed, so a side of thousands of names costs no more
  // than the few that fill the width.
  for (std::size_t k = 0; k < xs.size() && wide <= kSideWidth; ++k) {
    wide += shown_width(m.names[xs[k]]) + (k > 0 ? 1 : 0);
  }
  if (wide <= kSideWidth) {
    return {xs.size(), false};
  }
  // Here each name is counted with the comma put_side writes after it. If the limit were 10, three
  // names of width 4 would come to 14 in full and be cut; two of them take 5 + 5 = 10 and fit, so
  // two are shown. The closing "... (3 names)" is not counted. A first name that is too wide alone
  // leaves none shown.
  side_shape out{0, true};
  wide = 0;
  for (const attr x : xs) {
    const std::size_t w = shown_width(m.names[x]);
    if (wide + w + 1 > kSideWidth) {
      break;
    }
    ++out.shown;
    wide += w + 1;
  }
  return out;
}

// Appends side `xs` to `out` as `how` says.
void put_side(said& out, const model& m, std::span<const attr> xs,
              const side_shape& how) {
  if (!how.cut) {
    put_names(out, m, xs);
    return;
  }
  for (std::size_t k = 0; k < how.shown; ++k) {
    out.s.add_name(m.names[xs[k]]);
    out += ",";
  }
  out += "... (";
  out += digits(xs.size());
  out += " names)";
}

std::string closures(std::size_t n) {
  return "the budget of " + num(n) + (n == 1 ? " closure" : " closures");
}

std::size_t rows(const explanation& e) {
  return e.source.comps.size();
}

std::size_t columns(const explanation& e) {
  return e.source.order.size();
}

std::string symbol(const explanation& e, const item& x) {
  return notation(x, rows(e), columns(e));
}

cells symbols(const explanation& e, const std::vector<item>& row) {
  cells out;
  for (const item& x : row) {
    out.push_back(symbol(e, x));
  }
  return out;
}

// Row numbers from 1, as the tableau's labels.
cells numbers(const std::vector<std::size_t>& rows) {
  cells out;
  for (const std::size_t r : rows) {
    out.push_back(num(r + 1));
  }
  return out;
}

// The tableau's column names, their own bytes.
cells header_of(const explanation& e) {
  cells out;
  for (const attr a : e.source.order) {
    out.emplace_back(e.source.names[a]);
  }
  return out;
}

// The names of component line `r`, as written.
said component_names(const explanation& e, std::size_t r) {
  return names(e.source, e.source.of(e.source.comps[r].names));
}

text_table tableau(const explanation& e,
                   const std::vector<std::vector<item>>& t) {
  text_table out{header_of(e), e.source.inside, {}, {}};
  // The row positions 0, 1, 2 and so on are collected only to pass through `numbers`, which adds
  // one, so the labels read 1, 2, 3.
  std::vector<std::size_t> all;
  for (const auto& row : t) {
    all.push_back(out.rows.size());
    out.rows.push_back(symbols(e, row));
  }
  out.labels = numbers(all);
  return out;
}

std::string too_big(const explanation& e) {
  return "not shown, it has " + num(rows(e)) + " rows and " + num(columns(e)) +
         " columns (more than " + num(kMaxShown) + ").";
}

// A tableau's section: its title, then the tableau or why it is not shown.
section tableau_section(const explanation& e, const char* name,
                        const std::string& title,
                        const std::vector<std::vector<item>>& t) {
  section s{name, title, {}};
  if (e.tableaux) {
    heading(s, words(title + ":"));
    // Both branches mark their first block as the title, so a reader that looks for that role
    // finds it whether or not the tableau is drawn.
    mark(s, block_role::title);
    table(s, tableau(e, t));
  } else {
    paragraph(s, words(title + ": " + too_big(e)));
    mark(s, block_role::title);
  }
  return s;
}

// A section built a block at a time and handed on to `out` in pieces of
// kPieceBlocks blocks (section_part), or whole when it has no more.
class pieces {
 public:
  // Keeps a reference to the sink, which must outlive this object, and owns the section and the
  // part description that goes along with each piece.
  pieces(const section_sink& out, section_part part, section s)
      : out_(out), part_(std::move(part)), s_(std::move(s)) {}
  // The section to add the next block to: the piece so far is handed on
  // first when it is full. The block added stays there until the next call.
  section& next() {
    // A full piece is handed on when another block is about to come, not when it fills up, so the
    // piece sent by finish holds at least one block whenever any was added. Callers ask for the
    // section again for each new block; a reference kept too long would let a piece grow past its
    // limit.
    if (s_.items.size() >= kPieceBlocks) {
      hand(false);
    }
    return s_;
  }
  // False once `out` has stopped.
  [[nodiscard]] bool going() const { return ok_; }
  // Hands on the last piece; false when `out` stopped.
  [[nodiscard]] bool finish() {
    hand(true);
    return ok_;
  }

 private:
  void hand(bool last) {
    // The swap leaves an empty section with the same name and title for the next piece. It happens
    // even after the sink has stopped: the finished blocks are then dropped, so loops that do not
    // ask `going` still do not pile them up.
    section piece{s_.name, s_.title, {}};
    std::swap(piece, s_);
    if (ok_) {
      // `last` must be set before the call, as the sink reads it there, while `first` is cleared
      // after it so that the opening piece still carries it.
      part_.last = last;
      ok_ = out_(std::move(piece), part_);
      part_.first = false;
    }
  }
  const section_sink& out_;
  section_part part_;
  section s_;
  bool ok_ = true;
};

// Each line of the input file `text` (every line ends with a newline) as a
// file line of the section `p` builds: a line of its own even when empty.
void file_lines(pieces& p, std::string_view text) {
  while (!text.empty() && p.going()) {
    // "a\n\nb\n" yields three blocks, "a", "" and "b"; the newline at the very end does not start
    // a fourth. The line is kept as raw bytes, not split into words and names.
    const std::size_t end = std::min(text.find('\n'), text.size());
    block b;
    b.kind = block_kind::file;
    b.depth = 1;
    b.raw = std::string(text.substr(0, end));
    p.next().items.push_back(std::move(b));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// The components, one row each, labelled with their row numbers.
bool components(const explanation& e, const section_sink& out) {
  section_part part;
  // The width is that of the largest row number, 3 for 120 rows. It is worked out up front because
  // a sink that gets the first piece cannot yet know how long later labels will be.
  part.label_width = num(rows(e)).size();
  // Lets a receiver have the whole section made anew for another sink instead of storing its
  // pieces. It captures the explanation by reference, so the callback must not be used after the
  // explanation is gone.
  part.again = [&e](const section_sink& to) { return components(e, to); };
  pieces p(out, std::move(part), section{"components", "components", {}});
  heading(p.next(), words("components, one row each:"));
  for (std::size_t r = 0; r < rows(e) && p.going(); ++r) {
    section& s = p.next();
    entry(s, component_names(e, r));
    s.items.back().label = num(r + 1);
  }
  return p.finish();
}

// The first column row `r` of the initial tableau holds an own symbol in:
// one of its component's names it does not hold, or an outside column.
std::optional<std::size_t> first_own(const explanation& e, std::size_t r) {
  const model& m = e.source;
  std::vector<std::uint32_t> held;
  for (const attr a : m.of(m.comps[r].set)) {
    held.push_back(index(m.colof[a]));
  }
  // With the held columns in order, the first place where the value differs from its index is the
  // first gap: columns 0, 1, 3 stop at 2. Columns 0, 1, 2 run to the end and give 3, which is an
  // answer only if there are more than three columns. A column listed twice would look like a gap,
  // so the set must hold each name once.
  std::sort(held.begin(), held.end());
  std::size_t c = 0;
  while (c < held.size() && held[c] == c) {
    ++c;
  }
  return c < columns(e) ? std::optional<std::size_t>(c) : std::nullopt;
}

// What the symbols are, told with symbols the initial tableau holds: a1
// (column 1 is some component's), and b21 when row 2 has it, otherwise the
// first own symbol, row by row. No rows, no symbols; rows that hold every
// column, no own symbol.
std::optional<std::string> legend(const explanation& e) {
  if (rows(e) == 0) {
    return std::nullopt;
  }
  std::string out = "a1 is column 1's distinguished symbol";
  std::optional<item> own;
  // Rows and columns count from 0 here, so row 1 and column 0 are what the reader sees as b21. An
  // empty optional does not compare equal to 0, so a second row without own symbols falls through
  // to the search below.
  if (rows(e) >= 2 && first_own(e, 1) == 0) {
    own = item{item_kind::own, 1, 0};
  }
  for (std::size_t r = 0; r < rows(e) && !own; ++r) {
    if (const auto c = first_own(e, r)) {
      own = item{item_kind::own, static_cast<std::int32_t>(r),
                 static_cast<std::int32_t>(*c)};
    }
  }
  if (own) {
    out += "; " + symbol(e, *own) + " is row " +
           num(static_cast<std::size_t>(own->row) + 1) +
           "'s own symbol in column " +
           num(static_cast<std::size_t>(own->col) + 1);
  }
  return out + ".";
}

section initial(const explanation& e) {
  section s = tableau_section(e, "initial", "initial tableau", e.initial);
  // The legend is given even when the tableau is too big to draw, because the steps of the chase
  // use the same symbols.
  if (const auto text = legend(e)) {
    paragraph(s, words(*text));
  }
  if (e.tableaux && e.source.inside < columns(e)) {
    paragraph(
        s, words("Right of |: named only in dependencies, in no component."));
  }
  return s;
}

void put_step(said& out, const explanation& e, std::size_t k);
said mvd_step_said(const explanation& e, std::size_t k);
said preservation_said(const explanation& e, std::size_t d);
said reason_said(const explanation& e, std::size_t d);
said breach_said(const model& m, const said& r, const breach& b);
said split_said(const model& m, const split& s);
said ground_said(const model& m, const analysis& a, std::size_t k);

section chase(const explanation& e) {
  section s{"chase", "chase", {}};
  heading(s, words("chase:"));
  // A winner without steps means some row was complete before any dependency was applied. The
  // general ending would claim that the row is "now" distinguished, as if a step had made it so.
  if (e.winner && e.steps.empty()) {
    entry(s, words("no step needed: row " + num(*e.winner + 1) +
                   " is all distinguished from the start"));
    mark(s, block_role::end);
    return s;
  }
  // A chase can show many thousands of steps: each is made in one sentence
  // that keeps its room, then copied to its exact size.
  s.items.reserve(s.items.size() + e.steps.size() + 1);
  said step;
  for (std::size_t k = 0; k < e.steps.size(); ++k) {
    step.s.clear();
    put_step(step, e, k);
    entry(s, step);
  }
  // One closing line follows in each case, and it gets the end mark. Running out of budget is
  // tested first, since the steps shown then prove neither a winner nor that nothing more can
  // change.
  if (!e.finished) {
    entry(s, words("not finished: the budget of " + num(e.given.trace) +
                   " units of work ran out; the steps shown stop here"));
  } else if (e.winner) {
    entry(s, words("row " + num(*e.winner + 1) +
                   " is now all distinguished, so the chase stops here"));
  } else {
    entry(s, words("pass " + num(e.passes) + ": no change"));
  }
  mark(s, block_role::end);
  return s;
}

// The verdict when the chase shown stopped early: the fast chase's, which
// names no row.
section unfinished(const explanation& e) {
  section s{"verdict", "verdict", {}};
  // The verdict is read from `lossless` and not from the steps, which broke off. For that reason
  // the text promises no particular row and no counterexample.
  paragraph(s, words(std::string("verdict: ") +
                     (e.lossless ? "lossless" : "not lossless") + "."));
  mark(s, block_role::verdict);
  paragraph(s, words(std::string("The chase shown stopped before its end, so "
                                 "it names no ") +
                     (e.lossless ? "row that becomes all distinguished"
                                 : "counterexample") +
                     ";\n"
                     "the verdict is that of the whole chase, which " +
                     (e.lossless ? "makes some row all distinguished."
                                 : "ends with no row all distinguished.")));
  return s;
}

section won(const explanation& e, std::size_t r) {
  section s{"verdict", "verdict", {}};
  // Columns beyond `inside` belong to names that occur in dependencies but in no component. No
  // projection carries them, so the join can give back the relation's projection onto the
  // components' names, not the whole relation, and the wording changes accordingly.
  const bool wider = e.source.inside < columns(e);
  paragraph(s, words("verdict: lossless."));
  mark(s, block_role::verdict);
  paragraph(s, "Row " + num(r + 1) + " (" + component_names(e, r) +
                   ") is all distinguished" +
                   (wider ? " in the components' columns" : "") + ".");
  paragraph(s, words(wider ? "So, for every relation that satisfies the "
                             "dependencies, the join of its\n"
                             "projections onto the components is its "
                             "projection onto their attributes."
                           : "So every relation that satisfies the "
                             "dependencies is the join of its\n"
                             "projections onto the components."));
  return s;
}

// The counterexample `x` after the sentence that the final tableau satisfies
// every dependency: its rows (numbered by `labels`, a row's place in the
// final tableau counting from 1 when empty) and the tuple its join holds.
// With multivalued dependencies (`labels` given) a set of the rows need not
// satisfy them, so the rows named are a set that does.
void counter_lines(const explanation& e, section& s, const counterexample& x,
                   bool shown, const std::vector<std::uint32_t>& labels) {
  if (labels.empty()) {
    paragraph(s,
              words("So does any set of its rows. A smallest one in which each "
                    "component is all\n"
                    "distinguished in some row " +
                    std::string(x.exact ? "(found by exact search)"
                                        : "(found greedily: a smaller one may "
                                          "exist)") +
                    " is a counterexample r:"));
  } else if (x.exact) {
    paragraph(s, words("A smallest set of its rows that satisfies every "
                       "dependency and holds, for\n"
                       "each component, a row distinguished on all of it "
                       "(found by exact search) is a\n"
                       "counterexample r; these rows satisfy every "
                       "dependency:"));
  } else {
    paragraph(s, words("A set of its rows that holds, for each component, a "
                       "row distinguished on all\n"
                       "of it, with every row the multivalued dependencies "
                       "make of them (found\n"
                       "greedily: a smaller one may exist; the chased "
                       "tableau holds each such row),\n"
                       "is a counterexample r; these rows satisfy every "
                       "dependency:"));
  }
  cells rows;
  for (const std::size_t r : x.rows) {
    // Without labels a row is known by its place, so index 2 prints as 3. With labels the chase's
    // own number is printed as it stands: for labels 1, 2, 5, index 2 prints as 5. Adding one
    // there would name a different row.
    rows.push_back(labels.empty() ? num(r + 1) : num(labels[r]));
  }
  const std::size_t in = e.source.inside;
  cells missing;
  // Builds the tuple the join gains: the distinguished symbol of every column inside the
  // components. The row is set to -1 because a distinguished symbol belongs to a column and to no
  // row.
  for (std::size_t c = 0; c < in; ++c) {
    missing.push_back(symbol(
        e, item{item_kind::distinguished, -1, static_cast<std::int32_t>(c)}));
  }
  const std::string join =
      "The join of the projections of r onto the components therefore holds "
      "the\n"
      "all-distinguished tuple";
  const std::string none = "but no tuple of r has these values.";
  if (!shown) {
    std::string listed;
    for (const std::string& r : rows) {
      listed += (listed.empty() ? "" : ",") + r;
    }
    paragraph(s, words("rows " + listed + " of the final tableau."));
    paragraph(s, words(join + " (" + missing.front() + " ... " +
                       missing.back() + "),\n" + none));
    return;
  }
  text_table found{header_of(e), in, rows, {}};
  for (const auto& tuple : x.tuples) {
    found.rows.push_back(symbols(e, tuple));
  }
  // Copies the inside column names before `found` is moved into its block below; afterwards its
  // header can no longer be relied on. The second table needs these names alone, as the joined
  // tuple has no values for outside columns.
  const cells held(found.header.begin(),
                   found.header.begin() + static_cast<std::ptrdiff_t>(in));
  table(s, std::move(found));
  paragraph(s, words(join));
  table(s, text_table{held, in, {}, {missing}});
  paragraph(s, words(none));
}

// Why the chase found no winner: a smallest counterexample.
section lost(const explanation& e) {
  section s{"verdict", "verdict", {}};
  paragraph(s, words("verdict: not lossless."));
  mark(s, block_role::verdict);
  paragraph(s, words("No row is all distinguished, and the last pass changed "
                     "nothing: read as a\n"
                     "relation, each symbol a value, the final tableau "
                     "satisfies every dependency."));
  // Dereferences the counterexample without a test, so this must be reached only for a finished
  // chase without a winner whose counterexample was made.
  counter_lines(e, s, *e.counter, e.tableaux, {});
  return s;
}

// A multivalued dependency over columns, as "A->>B,C".
said mvd_said(const model& m, const std::vector<column>& lhs,
              const std::vector<column>& rhs) {
  return names(m, m.attrs_at(lhs)) + "->>" + names(m, m.attrs_at(rhs));
}

// One schema's 4NF line: "4NF", or "not 4NF: X->>Y, and X is no superkey".
said fourth_line(const model& m, const fourth_form& f) {
  said line;
  if (f.fourth) {
    line = words("4NF");
  } else {
    line =
        "not 4NF: " + mvd_said(m, f.lhs, f.rhs) + ", and " +
        (f.lhs.empty() ? words("the empty set") : names(m, m.attrs_at(f.lhs))) +
        " is no superkey";
  }
  // The budget note can follow either answer. After "4NF" it says that no breach turned up among
  // the left sides tried, which is weaker than a proof.
  return f.finished
             ? line
             : std::move(line) + " (budget spent: not every left side tried)";
}

// The multivalued dependencies that hold in a schema, as "multivalued
// dependencies that hold: A->>B; A->>C", the first kMaxHolding of them.
said holding_said(const model& m, const fourth_form& f) {
  said out = words("multivalued dependencies that hold: ");
  if (f.holding.empty()) {
    out = std::move(out) + "none nontrivial";
  }
  for (std::size_t k = 0; k < f.holding.size() && k < kMaxHolding; ++k) {
    const mvd_columns& d = f.holding[k];
    out = std::move(out) + (k > 0 ? "; " : "") + mvd_said(m, d.lhs, d.rhs);
  }
  // With five more dependencies than the limit, the list ends in "; and 5 more". The count is
  // taken from the full list, so nothing is dropped silently.
  if (f.holding.size() > kMaxHolding) {
    out = std::move(out) + "; and " + num(f.holding.size() - kMaxHolding) +
          " more";
  }
  return out;
}

// Fourth normal form, each component's and the schema's, and a 4NF
// decomposition as an input file.
bool fourth(const explanation& e, const section_sink& out) {
  const model& m = e.source;
  section_part part;
  part.again = [&e](const section_sink& to) { return fourth(e, to); };
  pieces p(out, std::move(part), section{"fourth", "4NF", {}});
  // A line per tableau row, as the other sections number them: a repeated
  // component says its own check again.
  for (std::size_t r = 0; r < e.fourth_of_line.size() && p.going(); ++r) {
    // Goes from the tableau row to the result it uses; rows with equal components can point at the
    // same entry, so the check is stored once and told for each row.
    const fourth_form& f = e.fourth[e.fourth_of_line[r]];
    paragraph(p.next(), "component " + num(r + 1) + ": " +
                            component_names(e, r) + ": " + fourth_line(m, f));
    entry(p.next(), holding_said(m, f));
  }
  {
    // The paragraph and its mark go through one reference. Calling `next` again in between could
    // hand the paragraph on, and the mark would then have no block to act on.
    section& schema = p.next();
    paragraph(schema, "schema R: " + fourth_line(m, *e.fourth_schema));
    mark(schema, block_role::form);
  }
  heading(p.next(), words(std::string("4NF decomposition, ") +
                          (e.fourth_lossless ? "lossless" : "not lossless") +
                          ", as an input file:"));
  file_lines(p, e.fourth_text);
  std::vector<std::size_t> lost;
  for (std::size_t d = 0; d < e.fourth_kept.size(); ++d) {
    if (!e.fourth_kept[d].preserved) {
      lost.push_back(d);
    }
  }
  if (!e.fourth_finished) {
    paragraph(p.next(),
              words("not finished: the budget of " + num(e.fourth_budget) +
                    " left sides for the 4NF checks ran out; a part may "
                    "not be in 4NF"));
  }
  // Judged with the functional dependencies the multivalued ones imply too,
  // as the 4NF checks are.
  const std::string judged =
      "Judged with the functional dependencies that the functional and "
      "multivalued\n"
      "dependencies imply together, it ";
  // Asked before `lost`, because without dependencies that list is empty too and the text would
  // claim that every dependency is preserved.
  if (m.deps.empty()) {
    paragraph(p.next(),
              words("No functional dependencies, so nothing to preserve."));
  } else if (lost.empty()) {
    paragraph(p.next(),
              words(judged + "preserves every functional dependency."));
  } else {
    heading(p.next(), words(judged + "does not preserve:"));
    for (const std::size_t d : lost) {
      entry(p.next(), dependency(m, m.deps[d]));
    }
    // Stands under the list because a dependency whose test did not finish is listed along with
    // those found to be lost. The note tells the reader that being listed is then no proof.
    if (!e.fourth_kept_finished) {
      paragraph(
          p.next(),
          words("(the test ran out of its budget of " + num(e.fourth_budget) +
                " dependency bases: a dependency listed may yet be "
                "preserved)"));
    }
  }
  return p.finish();
}

// A join dependency as written: "*(A,B; B,C; A,C)".
said join_said(const model& m, const join_dep& j) {
  said out = words("*(");
  for (std::size_t p = 0; p < j.parts.size(); ++p) {
    out = std::move(out) + (p > 0 ? "; " : "") + names(m, m.of(j.parts[p]));
  }
  return std::move(out) + ")";
}

// Schemas by columns joined by "; ".
said schemas_said(const model& m, const std::vector<std::vector<column>>& xs) {
  said out;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    out = std::move(out) + (k > 0 ? "; " : "") + names(m, m.attrs_at(xs[k]));
  }
  return out;
}

// One schema's 5NF line, `who` naming it, and why: the join dependency its
// keys do not imply, with what the chase of its tableau with the keys leaves.
void fifth_lines(const model& m, section& s, const said& who,
                 const fifth_form& f, bool fourth) {
  if (!f.decided) {
    paragraph(s,
              who + words(": 5NF not decided (more than " + num(kFifthBudget) +
                          " subsets to look at for its keys)"));
    return;
  }
  const said keys = schemas_said(m, f.keys);
  const bool one = f.keys.size() == 1;
  // The cases are ordered. A given join dependency that the keys do not imply is reported first,
  // since it can be shown concretely; failing 4NF comes next. The two branches after these may say
  // "5NF" because both obstacles have been excluded by then.
  if (f.joins_broken) {
    const join_dep& j = m.joins[f.breach];
    paragraph(s, who + words(": not 5NF: ") + join_said(m, j) + " (line " +
                     num(j.line) + ")");
    entry(s, words(one ? "is not implied by the key "
                       : "is not implied by the keys ") +
                 keys + ":");
    entry(s, words(one ? "the chase of its tableau with it leaves rows "
                         "distinguished on"
                       : "the chase of its tableau with them leaves rows "
                         "distinguished on"));
    entry(s, schemas_said(m, f.groups) + ", none on all of it");
  } else if (!fourth) {
    paragraph(s, who + words(": not 5NF, as not 4NF"));
  } else if (f.applying.empty()) {
    paragraph(s, who + words(": 5NF: 4NF, and no join dependency given over "
                             "it"));
  } else {
    said line =
        who +
        words(one ? ": 5NF: 4NF, and the key " : ": 5NF: 4NF, and the keys ") +
        keys + (one ? " implies " : " imply ");
    for (std::size_t k = 0; k < f.applying.size(); ++k) {
      line = std::move(line) + (k > 0 ? ", " : "") +
             join_said(m, m.joins[f.applying[k]]);
    }
    paragraph(s, std::move(line));
  }
  // A remark added after the main line, whichever branch wrote it. The first test gives the
  // stronger result, 5NF, so it is tried first and at most one of the two is printed.
  if (f.third && f.simple) {
    entry(s, words("3NF and every key one name: 5NF by that test alone (Date "
                   "and Fagin)"));
  } else if (f.boyce && f.some_simple) {
    entry(s, words("BCNF and a key of one name: 4NF by that test alone (Date "
                   "and Fagin)"));
  }
}

// What the counterexample says under the embedded join dependencies, which
// the chase does not use: whether it satisfies them too.
void embedded_said(const explanation& e, section& s) {
  const model& m = e.source;
  // Also true for an empty list, so an input without join dependencies gets no paragraph here.
  if (std::all_of(m.joins.begin(), m.joins.end(),
                  [&](const join_dep& j) { return full_join(m, j); })) {
    return;
  }
  // A counterexample refutes losslessness only for dependencies it satisfies. If its rows meet the
  // embedded ones as well, the verdict carries over to them; if not, these rows prove nothing
  // about the full set, and the text says the question stays open.
  paragraph(s, words(e.counter_embedded
                         ? "The rows of r satisfy the embedded join "
                           "dependencies too, which the chase does\nnot use: "
                           "the verdict holds under them."
                         : "\"Every dependency\" above means every one the "
                           "chase uses: the rows of r do not\nsatisfy every "
                           "embedded join dependency, so the verdict is for "
                           "the other\ndependencies, and under all of them "
                           "the decomposition may yet be lossless."));
}

// Fifth normal form, each component's and the schema's, with join
// dependencies given, and what is not decided.
section fifth(const explanation& e) {
  const model& m = e.source;
  section s{"fifth", "5NF", {}};
  for (std::size_t r = 0; r < e.fourth_of_line.size(); ++r) {
    // One index serves both `fifth` and `fourth`, so the two lists must stay in step. The schema's
    // own results are dereferenced further down, which is why callers test `fifth_schema` before
    // they come here.
    const std::size_t k = e.fourth_of_line[r];
    fifth_lines(m, s, "component " + num(r + 1) + ": " + component_names(e, r),
                e.fifth[k], e.fourth[k].fourth);
  }
  fifth_lines(m, s, words("schema R"), *e.fifth_schema,
              e.fourth_schema->fourth);
  for (const join_dep& j : m.joins) {
    if (!full_join(m, j)) {
      paragraph(s, join_said(m, j) + " (line " + num(j.line) + "): embedded");
      entry(s, words("its parts do not hold every name the input uses: the "
                     "chase and the"));
      entry(s, words("4NF checks do not use it, the 5NF check of the schema it "
                     "joins does"));
    }
  }
  paragraph(s, words("5NF is judged for the join dependencies given, each over "
                     "the schema its parts\njoin: join dependencies that "
                     "follow from the dependencies but are not given,\nand "
                     "what an embedded one implies beyond its own schema, are "
                     "not looked for.\nThe keys use the functional "
                     "dependencies the functional, multivalued and\nfull join "
                     "dependencies imply, each join dependency taken as the "
                     "multivalued\nones it implies alone."));
  return s;
}

// The verdict of the join tree of acyclic components, when the chase passed
// its budget: which join-tree dependencies decided it, and for a lossy one
// the edge that fails and the counterexample its two rows give.
void tree_lines(const explanation& e, section& v) {
  const model& m = e.source;
  const tree_verdict& t = *e.tree;
  const auto set = [&](const std::vector<column>& cols) {
    // An empty list of names would leave a hole in the sentence, such as "agree on  and", so the
    // empty set is spelled out.
    return cols.empty() ? words("the empty set") : names(m, m.attrs_at(cols));
  };
  paragraph(
      v, words(t.lossless ? "verdict: lossless." : "verdict: not lossless."));
  mark(v, block_role::verdict);
  // The row budget printed is that of a default-made mvd_budget, not a figure stored with the
  // result. It is right as long as the chase runs with the defaults; a budget that can be set
  // would have to be carried in the explanation.
  const std::string why =
      "The chase passed its budget of " + num(mvd_budget{}.rows) +
      " rows, but the components are acyclic:\nthe verdict comes from their "
      "join tree, " +
      (t.edges == 1 ? std::string("whose one edge parts")
                    : "each of whose " + num(t.edges) + " edges parts") +
      " the\ncomponents in two.\n";
  if (t.lossless) {
    paragraph(v,
              words(why + "On each edge the names the two components share "
                          "multidetermine the names\non either side (by their "
                          "dependency basis), so the join of the projections\n"
                          "gives back every relation that satisfies the "
                          "dependencies."));
    return;
  }
  paragraph(v, words(why + "It fails on the edge between line " +
                     num(m.comps[t.child].line) + " and line " +
                     num(m.comps[t.parent].line) + ":\n") +
                   mvd_said(m, t.common, t.side) +
                   words(" does not follow, as a block of the dependency "
                         "basis of\n") +
                   set(t.common) + words(" holds names of both sides: ") +
                   set(t.block) + words("."));
  // Suppose the shared name is A, the side is B, and B and C form one block. The rows (a,b1,c1)
  // and (a,b2,c2) agree on A, and taking whole blocks adds nothing new. The join of their
  // projections holds (a,b1,c2), which would split the block, so the relation lacks it and the
  // decomposition loses information.
  paragraph(v, words("Counterexample: two rows that agree on ") +
                   set(t.common) +
                   words(" and on what\nit determines, with every row that "
                         "takes each block of that basis from one\nof them. "
                         "It satisfies every dependency, and the join of its "
                         "projections\nholds the row that takes ") +
                   set(t.side) +
                   words(" from the first and the other\nnames from the "
                         "second, which it lacks."));
}

// The chase with multivalued dependencies: what it was given and how far the
// tableau grew.
bool mvd_chase_section(const explanation& e, const section_sink& out) {
  const model& m = e.source;
  const mvd_chased& c = *e.multivalued;
  section_part part;
  part.again = [&e](const section_sink& to) {
    return mvd_chase_section(e, to);
  };
  pieces p(out, std::move(part),
           section{"chase", "chase with multivalued dependencies", {}});
  heading(p.next(), words("chase with multivalued dependencies:"));
  for (const dep& d : m.mvds) {
    if (!p.going()) {
      break;
    }
    entry(p.next(), dependency(m, d, "->>") + " (line " + num(d.line) + ")");
  }
  for (const join_dep& j : m.joins) {
    // Embedded join dependencies are passed over because the chase does not use them. The
    // explanation of the join rule below has the same condition, so it appears just when at least
    // one such line was listed.
    if (full_join(m, j)) {
      entry(p.next(), join_said(m, j) + " (line " + num(j.line) + ")");
    }
  }
  if (!m.mvds.empty()) {
    paragraph(p.next(),
              words("Two rows that agree on the left side of X->>Y give "
                    "the row that takes X and Y\nfrom the first and the "
                    "other columns from the second."));
  }
  if (std::any_of(m.joins.begin(), m.joins.end(),
                  [&](const join_dep& j) { return full_join(m, j); })) {
    paragraph(p.next(),
              words("Rows, one per part of *(R1; ...; Rk), that agree on "
                    "the names any two parts\nshare give the row that "
                    "takes each part's names from its row."));
  }
  for (std::size_t k = 0; k < e.mvd.steps.size(); ++k) {
    entry(p.next(), mvd_step_said(e, k));
  }
  // `taken` counts every step made and `steps` holds those kept for showing. With 1500 taken and
  // 1000 kept, the line says that 500 are left out.
  if (e.mvd.taken > e.mvd.steps.size()) {
    entry(p.next(),
          words("(only the first " + num(e.mvd.steps.size()) + " of " +
                num(e.mvd.taken) + " steps are shown: " +
                num(e.mvd.taken - e.mvd.steps.size()) + " are left out)"));
  }
  paragraph(p.next(),
            words("The chase stopped with " + num(c.rows) +
                  (c.rows == 1 ? " row and " : " rows and ") + num(c.merges) +
                  (c.merges == 1 ? " symbol" : " symbols") +
                  " merged by functional dependencies."));
  return p.finish();
}

// The chase with multivalued dependencies, the tableau where it stopped, the
// verdict and the 4NF, each section handed to `each`; false when it stopped.
bool multivalued(const explanation& e, const section_sink& each) {
  const model& m = e.source;
  const mvd_chased& c = *e.multivalued;
  const auto whole = [&](section&& s) { return each(std::move(s), {}); };
  if (!mvd_chase_section(e, each)) {
    return false;
  }
  // After an exhausted budget the rows stand for a chase cut short, so no final tableau is offered
  // and the section is left out altogether.
  if (c.verdict != mvd_verdict::over_budget) {
    section f{"final", "final tableau", {}};
    if (!e.mvd_final.empty()) {
      heading(
          f, words("final tableau, its rows numbered as the chase made them:"));
      text_table t{header_of(e), m.inside, {}, {}};
      for (std::size_t r = 0; r < e.mvd_final.size(); ++r) {
        // The labels run parallel to the rows of the final tableau and are printed as they are, so
        // they match the row numbers in the steps above. The winner's number further down is
        // treated the same way.
        t.labels.push_back(num(e.mvd.labels[r]));
        t.rows.push_back(symbols(e, e.mvd_final[r]));
      }
      table(f, std::move(t));
    } else {
      paragraph(f, words("final tableau: not shown, it has " + num(c.rows) +
                         " rows and " + num(m.order.size()) +
                         " columns (more than " + num(kMaxShown) + ")."));
    }
    if (!whole(std::move(f))) {
      return false;
    }
  }
  section v{"verdict", "verdict", {}};
  switch (c.verdict) {
    case mvd_verdict::lossless:
      paragraph(v, words("verdict: lossless."));
      mark(v, block_role::verdict);
      paragraph(v, words("A row of the chased tableau is all distinguished in "
                         "the components' columns:\nrow " +
                         num(e.mvd.winner) + "."));
      break;
    case mvd_verdict::lossy:
      paragraph(v, words("verdict: not lossless."));
      mark(v, block_role::verdict);
      paragraph(v, words("The chased tableau satisfies every dependency and no "
                         "row of it is all\ndistinguished in the components' "
                         "columns."));
      if (e.mvd_counter) {
        counter_lines(e, v, *e.mvd_counter, !e.mvd_final.empty(), e.mvd.labels);
        embedded_said(e, v);
      }
      break;
    case mvd_verdict::over_budget:
      // When the chase gave up, the verdict may still come from elsewhere: first from the join
      // tree, then from the reduced chase. "Undecided" is said only if neither is there, so a new
      // way to decide belongs before that fallback.
      if (e.tree.has_value()) {
        tree_lines(e, v);
        break;
      }
      if (e.decided.has_value()) {
        paragraph(v, words(e.lossless ? "verdict: lossless."
                                      : "verdict: not lossless."));
        mark(v, block_role::verdict);
        paragraph(v,
                  words("The chase shown passed its budget; the verdict "
                        "comes from the chase that keeps\nonly the rows that "
                        "can still change it, which ended with " +
                        num(e.decided->rows) + " rows."));
        break;
      }
      paragraph(v, words("verdict: undecided."));
      mark(v, block_role::verdict);
      paragraph(
          v, words("The chase passed its budget of " + num(mvd_budget{}.rows) +
                   " rows" +
                   (m.joins.empty() ? std::string(".")
                                    : ", or of " + num(mvd_budget{}.joins) +
                                          " rows looked at for the join "
                                          "dependencies.")));
      break;
  }
  paragraph(v, words("Keys, normal forms and decompositions below use the "
                     "functional dependencies\nonly."));
  // The chain stops at the first sink that returns false. The 5NF section is made only when join
  // dependencies gave it something to judge.
  return whole(std::move(v)) && fourth(e, each) &&
         (!e.fifth_schema || whole(fifth(e)));
}

section no_rows() {
  section s{"verdict", "verdict", {}};
  paragraph(s, words("verdict: not lossless."));
  mark(s, block_role::verdict);
  paragraph(s, words("Without rows, no row can become all distinguished."));
  return s;
}

// The closing line of the preservation section: `lost` of `total`
// dependencies are not preserved.
std::string summary(std::size_t lost, std::size_t total) {
  const std::string all = num(total);
  // The small totals come first because the general sentences read badly for them: with 0 of 0
  // lost the text would be "All 0 dependencies are preserved." With 1 lost of 3 the last line
  // gives "1 of 3 dependencies is not preserved."
  if (total == 0) {
    return "No dependencies, so nothing to preserve.";
  }
  if (total == 1) {
    return lost == 0 ? "The dependency is preserved."
                     : "The dependency is not preserved.";
  }
  if (lost == 0) {
    return "All " + all + " dependencies are preserved.";
  }
  if (lost == total) {
    return "None of the " + all + " dependencies is preserved.";
  }
  return num(lost) + " of " + all + " dependencies " +
         (lost == 1 ? "is" : "are") + " not preserved.";
}

// Which dependencies the components alone still enforce, and why not.
bool preservation(const explanation& e, const section_sink& out) {
  section_part part;
  part.again = [&e](const section_sink& to) { return preservation(e, to); };
  pieces p(out, std::move(part),
           section{"preservation", "dependency preservation", {}});
  heading(p.next(), words("dependency preservation:"));
  std::size_t lost = 0;
  std::size_t untested = 0;
  for (std::size_t d = 0; d < e.preservation.size() && p.going(); ++d) {
    entry(p.next(), preservation_said(e, d));
    const kept& k = e.preservation[d];
    // An untested dependency counts as untested and not as lost, though it is not marked as
    // preserved either. With five dependencies, two untested and one of the others lost, the
    // closing line says 2 of 5 were not tested and 1 of those tested is not preserved. If the sink
    // stops the loop the counts are partial, but then the closing line reaches nobody.
    lost += k.preserved || !k.tested ? 0U : 1U;
    untested += k.tested ? 0U : 1U;
  }
  section& s = p.next();
  if (untested == 0) {
    paragraph(s, words(summary(lost, e.preservation.size())));
  } else {
    // The test shares its closures among the dependencies, and stops when
    // they have cost their budget: the rest are not known either way.
    paragraph(s, words(num(untested) + " of " + num(e.preservation.size()) +
                       " dependencies not tested: the test's budget ran "
                       "out; " +
                       num(lost) + " of those tested not preserved."));
  }
  return p.finish();
}

// Items joined by "; ", or "none".
template <class T, class F>
said listed(const std::vector<T>& xs, F&& text) {
  if (xs.empty()) {
    return words("none");
  }
  said out;
  for (std::size_t k = 0; k < xs.size(); ++k) {
    out = std::move(out) + (k > 0 ? "; " : "") + text(xs[k]);
  }
  return out;
}

section keys_section(const model& m, const analysis& a) {
  section s{"keys", "keys of R", {}};
  paragraph(s, "schema R, every name the input uses: " + names(m, a.schema));
  heading(s, words("keys of R:"));
  for (const names_list& key : a.keys.keys) {
    entry(s, names(m, key));
  }
  if (!a.keys.finished) {
    entry(s, words("not finished: " + closures(a.given.keys) +
                   " ran out; R may have more keys"));
  }
  paragraph(s, "prime names: " + names(m, a.keys.prime));
  if (!a.whole.finished) {
    // Two causes lead here. If all keys were found, the budget ran out during the check of the
    // form itself; otherwise the form cannot be settled because prime names depend on knowing
    // every key. The block still gets its role, and the return keeps an unsettled form from being
    // printed.
    paragraph(s, words(a.keys.finished
                           ? "normal form of R: not known: " +
                                 closures(a.given.keys) + " ran out"
                           : std::string("normal form of R: not known, as "
                                         "the keys of R are not all known")));
    mark(s, block_role::form);
    return s;
  }
  paragraph(s,
            words(std::string("normal form of R: ") + form_name(a.whole.form)));
  mark(s, block_role::form);
  for (const breach& b : a.whole.breaches) {
    entry(s, breach_said(m, words("R"), b));
    mark(s, block_role::breach);
  }
  return s;
}

bool cover_section(const model& m, const analysis& a, const section_sink& out) {
  section_part part;
  part.again = [&m, &a](const section_sink& to) {
    return cover_section(m, a, to);
  };
  pieces p(out, std::move(part), section{"cover", "minimal cover", {}});
  heading(p.next(), words("minimal cover of the dependencies:"));
  if (a.cover.empty()) {
    entry(p.next(), words("none"));
  }
  for (std::size_t k = 0; k < a.cover.size() && p.going(); ++k) {
    entry(p.next(), rule_said(m, a.cover[k]));
  }
  return p.finish();
}

section part_section(const model& m, const analysis& a, const part& p) {
  section s{"component", "component " + num(p.row + 1), {}};
  heading(s, "component " + num(p.row + 1) + ": " + names(m, p.names));
  if (!p.finished) {
    // Returns before the cover, the keys and the form are shown, since each of them may be
    // incomplete once the budget is spent.
    entry(s, words("not finished: " + closures(a.given.components) +
                   " for the components ran out"));
    return s;
  }
  entry(s, "implied dependencies: " +
               listed(p.cover, [&](const rule& f) { return rule_said(m, f); }));
  entry(s, "keys: " + listed(p.keys.keys,
                             [&](const names_list& k) { return names(m, k); }));
  entry(s, words(std::string("normal form: ") + form_name(p.form)));
  for (const breach& b : p.breaches) {
    entry(s, breach_said(m, names(m, p.names), b));
    mark(s, block_role::breach);
  }
  return s;
}

bool decomposition_section(const model& m, const char* name, const char* title,
                           const decomposition& d, const section_sink& out) {
  section_part part;
  // The name and title are captured as pointers and the model and decomposition by reference, so
  // all four must outlive the callback.
  part.again = [&m, name, title, &d](const section_sink& to) {
    return decomposition_section(m, name, title, d, to);
  };
  pieces p(out, std::move(part), section{name, title, {}});
  if (!d.done) {
    paragraph(p.next(), words(std::string(title) + ": not made: " + d.note));
    return p.finish();
  }
  heading(p.next(), words(std::string(title) + ", " +
                          (d.lossless ? "lossless" : "not lossless") +
                          ", as an input file:"));
  file_lines(p, d.text);
  // Full preservation is claimed only when nothing was lost and nothing was left untested. With an
  // empty `lost` but some untested, neither branch speaks and the paragraph on the untested ones
  // stands alone.
  if (d.lost.empty() && d.untested.empty()) {
    paragraph(p.next(), words("It preserves every dependency."));
  } else if (!d.lost.empty()) {
    heading(p.next(), words("It does not preserve:"));
    for (std::size_t k = 0; k < d.lost.size() && p.going(); ++k) {
      entry(p.next(), dependency(m, m.deps[d.lost[k]]));
    }
  }
  if (!d.untested.empty()) {
    paragraph(p.next(), words(num(d.untested.size()) +
                              " dependencies not tested for preservation: the "
                              "test's budget ran out."));
  }
  if (!d.finished) {
    paragraph(p.next(), words("not finished: " + d.note));
  }
  return p.finish();
}

section repair_section(const model& m, const analysis& a) {
  section s{"repair", "repair", {}};
  const repair& r = a.fix;
  if (!r.needed) {
    paragraph(s, words("repair: none needed, the decomposition is lossless."));
  } else if (a.schema.empty()) {
    paragraph(s, words("repair: R is empty, so there is no name to add."));
  } else if (r.finished) {
    paragraph(s, "repair: adding the component " + names(m, r.names) +
                     " makes the decomposition lossless;\n"
                     "no component of fewer names does.");
  } else {
    const std::string at = r.size > 0 ? " at " + num(r.size) + " names" : "";
    // Two separate budgets can stop the search: the work spent on the candidates' chases, or the
    // number of candidates. The advice after it holds in both cases, because a component with
    // every name of R gives a tableau row that is all distinguished from the start.
    paragraph(s, words(r.out_of_work
                           ? "repair: not finished: the budget of " +
                                 num(a.given.chase) +
                                 " steps of work for the candidates' chases "
                                 "ran out" +
                                 at + ";\n"
                           : "repair: not finished: the budget of " +
                                 num(a.given.repair) +
                                 " candidate components ran out" + at + ";\n") +
                     "adding a component of all of R, " + names(m, a.schema) +
                     ", always makes the decomposition lossless.");
  }
  return s;
}

// The rest of the exercise (analysis.h), each section handed to `each` as
// it is made; false from `each` stops the rest.
bool analysed(const model& m, const analysis& a, const section_sink& each) {
  const auto whole = [&](section&& s) { return each(std::move(s), {}); };
  // With no names there are no keys, covers or parts to describe, so the exercise shrinks to one
  // sentence and the repair section, which has its own wording for an empty R.
  if (a.schema.empty()) {
    section s{"schema", "schema R", {}};
    paragraph(s, words("schema R: no names, so there are no keys, dependencies "
                       "or decompositions to find."));
    return whole(std::move(s)) && whole(repair_section(m, a));
  }
  if (!whole(keys_section(m, a)) || !cover_section(m, a, each)) {
    return false;
  }
  for (const part& p : a.parts) {
    if (!whole(part_section(m, a, p))) {
      return false;
    }
  }
  for (const decomposition_row& row : kDecompositions) {
    if (!decomposition_section(m, row.name, row.title, a.of(row.kind), each)) {
      return false;
    }
  }
  return whole(repair_section(m, a));
}

// Step `k` of the chase, appended to `out` in place.
void put_step(said& out, const explanation& e, std::size_t k) {
  const shown_step& s = e.steps[k];
  const model& m = e.source;
  const dep& d = m.deps[s.dep];
  const std::span<const attr> lhs = m.of(d.lhs);
  const std::span<const attr> rhs = m.of(d.rhs);
  // The shapes are worked out once because the left side is written twice, before the arrow and
  // after "agree on". For A->B with rows 0 and 2 the line reads "pass 1: A->B rows 1,3 agree on A:
  // b12 := a2", and " in 2 cells" follows if the symbol was replaced in two places.
  const side_shape left = shape_of(m, lhs);
  const side_shape right = shape_of(m, rhs);
  out += "pass ";
  out += digits(s.pass);
  out += ": ";
  put_side(out, m, lhs, left);
  out += "->";
  put_side(out, m, rhs, right);
  out += " rows ";
  out += digits(s.i + 1);
  out += ",";
  out += digits(s.j + 1);
  out += " agree on ";
  put_side(out, m, lhs, left);
  out += ": ";
  out += symbol(e, s.from);
  out += " := ";
  out += symbol(e, s.to);
  if (s.count > 1) {
    out += " in ";
    out += digits(s.count);
    out += " cells";
  }
}

said step_said(const explanation& e, std::size_t k) {
  said out;
  out.s.reserve(8, 64);  // what most steps take
  put_step(out, e, k);
  return out;
}

said mvd_step_said(const explanation& e, std::size_t k) {
  const model& m = e.source;
  const mvd_step& step = e.mvd.steps[k];
  // `dep` is an index into one of three lists, and the flags say which: `joins` when `join` is
  // set, `mvds` when `multivalued` is set, otherwise `deps`. The join flag must be tested first,
  // as the code below knows the other two kinds only.
  if (step.join) {
    said line = join_said(m, m.joins[step.dep]) + ": rows ";
    for (std::size_t r = 0; r < step.joined.size(); ++r) {
      line = std::move(line) + (r > 0 ? "," : "") + num(step.joined[r]);
    }
    std::string made = " join: new row " + num(step.made) + " =";
    for (const std::uint32_t x : step.cells) {
      made.append(" ").append(mvd_symbol(e, x));
    }
    return std::move(line) + made;
  }
  const dep& d = step.multivalued ? m.mvds[step.dep] : m.deps[step.dep];
  said line = dependency(m, d, step.multivalued ? "->>" : "->") + ": rows " +
              num(step.i) + "," + num(step.j) + " agree on " +
              names(m, m.of(d.lhs)) + ": ";
  if (step.multivalued) {
    std::string made = "new row " + num(step.made) + " =";
    for (const std::uint32_t x : step.cells) {
      made.append(" ").append(mvd_symbol(e, x));
    }
    return std::move(line) + made;
  }
  // A functional dependency makes no row; it replaces one symbol by another, so the line ends in
  // "from := to" where the other two kinds list the cells of the new row.
  return std::move(line) + mvd_symbol(e, step.from) +
         " := " + mvd_symbol(e, step.to);
}

// What the preservation line says after its dependency.
said outcome_said(const explanation& e, std::size_t d) {
  // Tested before `preserved`, because for an untested dependency that flag says nothing and would
  // be reported as a loss.
  if (!e.preservation[d].tested) {
    return said{} + ": not tested: " + reason_said(e, d);
  }
  return e.preservation[d].preserved
             ? said{} + ": preserved"
             : said{} + ": not preserved: " + reason_said(e, d);
}

said preservation_said(const explanation& e, std::size_t d) {
  return dependency(e.source, e.source.deps[d]) + outcome_said(e, d);
}

said reason_said(const explanation& e, std::size_t d) {
  const model& m = e.source;
  const kept& k = e.preservation[d];
  if (k.preserved) {
    return {};
  }
  if (!k.tested) {
    return words("the test's budget ran out before it");
  }
  // The stronger reason comes first: a name that no component holds cannot be reached by any
  // route, so listing what was reached would only hide the cause. Otherwise the line shows how far
  // the closure got, as in "from A the components reach only A,B, not C".
  if (!k.nowhere.empty()) {
    return "no component holds " + names(m, k.nowhere) +
           ", so nothing can reach " + (k.nowhere.size() == 1 ? "it" : "them");
  }
  return "from " + names(m, m.of(m.deps[d].lhs)) +
         " the components reach only " + names(m, k.reached) + ", not " +
         names(m, k.missing);
}

// Why `b` keeps the schema `r` out of a form.
said breach_said(const model& m, const said& r, const breach& b) {
  const said x = names(m, b.by.lhs);
  said out =
      rule_said(m, b.by) + " breaks " + form_name(b.missed) + " in " + r + ": ";
  // For second normal form the left side is a proper part of a key, so that key is named. For
  // third the left side is no superkey and the right side is not prime. The remaining forms fall
  // to the default, where a left side that is no superkey is reason enough.
  switch (b.missed) {
    case normal_form::second:
      return std::move(out) + x + " is part of the key " + names(m, b.key) +
             " and " + name(m.names[b.by.rhs]) + " is not prime";
    case normal_form::third:
      return std::move(out) + x + " is not a superkey of " + r + " and " +
             name(m.names[b.by.rhs]) + " is not prime";
    default:
      return std::move(out) + x + " is not a superkey of " + r;
  }
}

said split_said(const model& m, const split& s) {
  // The first piece of the split is the left side together with the right side. Joined end to end
  // they would not be in order, so they are sorted by column to be listed as the tableau lists its
  // names.
  std::vector<attr> closed = s.lhs;
  closed.insert(closed.end(), s.rhs.begin(), s.rhs.end());
  std::sort(closed.begin(), closed.end(),
            [&](attr a, attr b) { return m.colof[a] < m.colof[b]; });
  // Built in place: a split names its piece twice, and a wide schema's
  // pieces hold thousands of names.
  const listed_names x{m, s.lhs};
  const listed_names rhs{m, s.rhs};
  const listed_names piece{m, s.piece};
  const listed_names into{m, closed};
  const listed_names rest{m, s.rest};
  said out;
  // Counts two runs per name and follows the longer of the two wordings for names, in which the
  // left side and the piece both appear twice. The fixed words take at most 92 bytes, so 120
  // covers either wording. A change to the sentence should be matched here, though a low figure
  // costs only extra growth.
  out.s.reserve(2 * (2 * s.lhs.size() + s.rhs.size() + 2 * s.piece.size() +
                     closed.size() + s.rest.size()) +
                    8,
                2 * bytes_of(m, s.lhs) + bytes_of(m, s.rhs) +
                    2 * bytes_of(m, s.piece) + bytes_of(m, closed) +
                    bytes_of(m, s.rest) + 120);
  if (!s.breach) {
    append(out, x, "->", rhs, " holds in ", piece,
           ", too wide to check every subset for BCNF; split into ", into,
           " and ", rest, ", which loses nothing");
  } else {
    append(out, x, "->", rhs, " breaks BCNF in ", piece, ": ", x,
           " is not a superkey of ", piece, "; split into ", into, " and ",
           rest);
  }
  return out;
}

said ground_said(const model& m, const analysis& a, std::size_t k) {
  const decomposition& d = a.synthesis();
  // std::get throws if the reason stored for this component is not a `ground`, so `k` must number
  // a component of the synthesis result.
  const std::vector<names_list>& lefts = std::get<ground>(d.reasons[k]).lhs;
  const said head = names(m, d.comps[k]) + ": ";
  if (lefts.empty()) {
    return head + "a key of R, which no other component holds";
  }
  said out;
  for (const names_list& x : lefts) {
    names_list y;
    for (const rule& f : a.cover) {
      // Gathers all rules of the cover with the same left side, so A->B and A->C are told as
      // "A->B,C". The comparison goes name by name in order, which means both lists must be
      // written in the same order to match.
      if (f.lhs == x) {
        y.push_back(f.rhs);
      }
    }
    // Read into a variable before the next line moves `out`. Inside that one expression the move
    // could come first, and the test would then see an emptied sentence and drop the separator.
    const char* const lead = out.s.empty() ? "" : "; ";
    out = std::move(out) + lead + names(m, x) + "->" + names(m, y);
  }
  return head + "for " + out + " of the minimal cover";
}

said closure_step_said(const model& m, const closure_trace& t, std::size_t k) {
  // Reads for example "pass 1: A->B adds B: A,B", where the names after the last colon are the
  // whole set reached so far, including those just added.
  const closure_step& s = t.steps[k];
  return "pass " + num(s.pass) + ": " + dependency(m, m.deps[s.dep]) +
         " adds " + names(m, s.added) + ": " + names(m, s.reached);
}

}  // namespace

std::string console(const sentence& s, std::string_view indent) {
  std::string out;
  append_console(out, s, indent);
  return out;
}

void append_console(std::string& out, const sentence& s,
                    std::string_view indent) {
  for (const span& x : s) {
    switch (x.is) {
      case span::kind::words:
        out += x.text;
        break;
      // Names alone go through append_shown, since they hold bytes taken from the input; words are
      // the program's own text and are copied unchanged. This is why a name must not be put into a
      // sentence as words.
      case span::kind::name:
        append_shown(out, x.text);
        break;
      case span::kind::wrap:
        // The indent follows each break, so it applies to continued lines. The caller has to
        // indent the first line itself.
        out += '\n';
        out += indent;
        break;
    }
  }
}

void for_each_section(const explanation& e, const section_sink& each) {
  // A section made whole.
  const auto whole = [&](section&& s) { return each(std::move(s), {}); };
  const auto chased = [&]() {
    // Without components there is no tableau to chase, so the verdict is given directly.
    if (e.source.comps.empty()) {
      section s{"components", "components", {}};
      paragraph(s, words("components: none, so the tableau has no rows."));
      if (!whole(std::move(s)) || !whole(no_rows())) {
        return false;
      }
      // Schema R is still every name the input uses: its 4NF and a 4NF
      // decomposition are said as with components.
      if (e.multivalued) {
        return fourth(e, each) && (!e.fifth_schema || whole(fifth(e)));
      }
      return true;
    }
    if (!components(e, each) || !whole(initial(e))) {
      return false;
    }
    if (e.multivalued) {
      return multivalued(e, each);
    }
    // Evaluated from left to right and stopped at the first refusal, so later sections are not
    // even built. In the last choice `finished` is asked first: `won` and `lost` both rely on a
    // chase that reached its end.
    return whole(chase(e)) &&
           whole(tableau_section(e, "final",
                                 e.finished
                                     ? "final tableau"
                                     : "tableau where the steps shown stop",
                                 e.final)) &&
           whole(!e.finished ? unfinished(e)
                 : e.winner  ? won(e, *e.winner)
                             : lost(e));
  };
  // False means that the sink stopped, not that the decomposition is lossy. Preservation does not
  // depend on the verdict and is told after every one of them.
  if (!chased() || !preservation(e, each)) {
    return;
  }
  if (e.analyses) {
    analysed(e.source, *e.analyses, each);
  }
}

std::vector<section> sections_of(const explanation& e) {
  std::vector<section> out;
  for_each_section(e, [&](section&& s, const section_part& part) {
    // Puts sections sent in pieces back together. A later piece is added to the last section in
    // the list, which works because the pieces of one section arrive one after another, starting
    // with one marked as first.
    if (part.first) {
      out.push_back(std::move(s));
    } else {
      std::vector<block>& items = out.back().items;
      items.insert(items.end(), std::make_move_iterator(s.items.begin()),
                   std::make_move_iterator(s.items.end()));
    }
    return true;
  });
  return out;
}

std::string step_text(const explanation& e, std::size_t k) {
  return console(step_said(e, k).s);
}

std::string mvd_symbol(const explanation& e, std::uint32_t x) {
  // The number is a packed symbol; mvd_item unpacks it with the help of the model, so `x` has to
  // come from a chase of that same model.
  return symbol(e, mvd_item(e.source, x));
}

std::string mvd_step_text(const explanation& e, std::size_t k) {
  return console(mvd_step_said(e, k).s);
}

std::string preservation_text(const explanation& e, std::size_t d) {
  return console(preservation_said(e, d).s);
}

std::string outcome_text(const explanation& e, std::size_t d) {
  return console(outcome_said(e, d).s);
}

std::string rule_text(const model& m, const rule& r) {
  return console(rule_said(m, r).s);
}

std::string reason(const explanation& e, std::size_t d) {
  return console(reason_said(e, d).s);
}

std::string reason(const model& m, const part& p, const breach& b) {
  return console(breach_said(m, names(m, p.names), b).s);
}

std::string reason(const model& m, const breach& b) {
  // The whole schema is called "R" here, where the overload for a component lists that component's
  // names instead.
  return console(breach_said(m, words("R"), b).s);
}

std::string split_text(const model& m, const split& s) {
  return console(split_said(m, s).s);
}

std::string split_reference_text(const split& s, std::size_t k) {
  const auto count = [](std::size_t n) {
    return num(n) + (n == 1 ? " name" : " names");
  };
  std::string out = "piece " + num(k + 1) + ", ";
  // The marker for the whole schema is tested before `of` is used as a number, since it stands for
  // no piece. Otherwise `of` counts from 0 and is printed plus one.
  if (s.of == split::kWhole) {
    out += "R";
  } else {
    out += (s.first_half ? "the first half of piece " : "the rest of piece ") +
           num(s.of + 1);
  }
  out += " (" + count(s.piece.size()) + "): ";
  // The left and right sides are added as if they shared no name, which gives the size of the
  // first piece. With 1 and 2 names there and 4 in the rest, the text ends in "split into 3 names
  // and 4 names". Only counts are given, so the line stays short for wide schemas.
  const std::size_t first = s.lhs.size() + s.rhs.size();
  out += s.breach ? "a dependency breaks BCNF in it; split into "
                  : "too wide to check every subset for BCNF; split on a "
                    "dependency that holds in it into ";
  out += count(first) + " and " + count(s.rest.size());
  if (!s.breach) {
    out += ", which loses nothing";
  }
  return out;
}

std::string ground_text(const model& m, const analysis& a, std::size_t k) {
  return console(ground_said(m, a, k).s);
}

std::string closure_step_text(const model& m, const closure_trace& t,
                              std::size_t k) {
  return console(closure_step_said(m, t, k).s);
}

section closure_section(const model& m, const closure_trace& t) {
  section s{"closure", "closure", {}};
  const said x = t.start.empty() ? words("the empty set") : names(m, t.start);
  // Unknown names are reported before the closure, so the reader learns first that the start set
  // shown is smaller than the one asked for.
  for (const std::string& unknown : t.unknown) {
    paragraph(
        s, name(unknown) + " is not a name of the input, so it is left out.");
  }
  heading(s, "closure of " + x + ", dependency by dependency:");
  entry(s, "start: " + (t.start.empty() ? words("none") : x));
  for (std::size_t k = 0; k < t.steps.size(); ++k) {
    entry(s, closure_step_said(m, t, k));
  }
  // The last pass is the one that added nothing, which is what shows the closure is complete. No
  // pass at all means there were no dependencies to go through.
  if (t.passes > 0) {
    entry(s, words("pass " + num(t.passes) + ": no change"));
  } else {
    entry(s, words("no dependencies, so nothing to add"));
  }
  paragraph(s, "closure of " + x + ": " +
                   (t.closure.empty() ? words("none") : names(m, t.closure)));
  // Every key is also a superkey, so the narrower case has to be tested first; in the other order
  // the text would say that a name of a key can go.
  if (t.key) {
    paragraph(s, x + " is a key of R.");
  } else if (t.superkey) {
    paragraph(s, x + " is a superkey of R, not a key: a name of it can go.");
  } else {
    paragraph(s, x + " is not a superkey of R.");
  }
  return s;
}

std::vector<std::string> closure_lines(const model& m, const closure_trace& t) {
  std::vector<std::string> out;
  for (const block& b : closure_section(m, t).items) {
    // Gives two spaces for each level, so entries read as "  start: A" under an unindented
    // heading. Only the spans are rendered, which is enough because the closure section holds
    // headings, paragraphs and entries, but no tables or file lines.
    out.push_back(std::string(2 * b.depth, ' ') + console(b.spans));
  }
  return out;
}
