// The sentences of an explanation (explanation.h), built here once from its
// numbers for every renderer: every sentence that --explain prints, grouped
// in the sections it prints them in, as typed blocks of words, names and
// breaks, with tables as cells, for each renderer to spell and lay out. The
// text (explain.h), the JSON (json.h) and through it the browser page say
// them in the same words.
#ifndef LOSSLESS_SENTENCES_H_
#define LOSSLESS_SENTENCES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis.h"
#include "closure.h"
#include "explanation.h"
#include "input.h"

using cells = std::vector<std::string>;

// A table of the text: a header of names (their own bytes: each renderer
// spells them for its medium), then one row of cells per line, each led by
// its label when there are labels. The renderer decides widths and blanks;
// the text sets " | " before column `inside` (the first outside column) when
// it is not the first.
struct text_table {
  cells header;
  std::size_t inside = 0;
  cells labels;  // one per row, or none
  std::vector<cells> rows;
};

// A run of a sentence: plain words; one name, its own bytes, which each
// renderer spells for its medium (the text with `shown`); or a break, where
// the text ends its line and goes on at the same indentation, and any other
// renderer puts a blank. `text` views the sentence that holds the run.
struct span {
  enum class kind : std::uint8_t { words, name, wrap };
  kind is = kind::words;
  std::string_view text;  // the words or the name; empty for a break
};

// One or more sentences, as runs: iterating one gives its spans in order.
// The runs' bytes are kept as one text, with where each run ends, so that a
// sentence costs two allocations however many runs it has: a chase can show
// many thousands of steps of seven runs each.
class sentence {
 public:
  class iterator {
   public:
    using value_type = span;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const sentence* s, std::size_t k) : s_(s), k_(k) {}
    span operator*() const { return (*s_)[k_]; }
    iterator& operator++() {
      ++k_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++k_;
      return was;
    }
    bool operator==(const iterator& o) const { return k_ == o.k_; }

   private:
    const sentence* s_ = nullptr;
    std::size_t k_ = 0;
  };

  // Appends words, joined to the words before them; no words add nothing.
  void add_words(std::string_view words);
  // Appends one name, its own bytes.
  void add_name(std::string_view raw);
  // Appends a break.
  void add_break();
  // Appends the runs of `other`, its first words joined to words here.
  void add(const sentence& other);
  // Makes room for `runs` more runs of `bytes` more bytes in all.
  void reserve(std::size_t runs, std::size_t bytes);
  // Leaves no runs, keeping the room they took.
  void clear();

  [[nodiscard]] bool empty() const { return runs_.empty(); }
  [[nodiscard]] std::size_t size() const { return runs_.size(); }
  [[nodiscard]] span operator[](std::size_t k) const;
  [[nodiscard]] iterator begin() const { return {this, 0}; }
  [[nodiscard]] iterator end() const { return {this, runs_.size()}; }

 private:
  // A run: where its bytes end in text_, shifted past its kind in the low
  // two bits, so that a run takes one word.
  using run = std::uint64_t;
  static run run_of(span::kind is, std::size_t end) {
    return (static_cast<run>(end) << 2) | static_cast<run>(is);
  }
  static span::kind kind_of(run r) { return static_cast<span::kind>(r & 3U); }
  static std::size_t end_of(run r) { return static_cast<std::size_t>(r >> 2); }
  void push(span::kind is, std::string_view bytes);
  std::string text_;
  std::vector<run> runs_;
};

// What a block of a section is: a heading ("chase:", "keys of R:"), a
// paragraph, an entry of a list (a step, a key, a dependency), a table, or a
// line of an input file that an analysis proposes.
enum class block_kind : std::uint8_t { heading, paragraph, entry, table, file };

// One block of a section. `depth` counts the text's indentation in steps of
// two blanks. An entry may have a label (the number of a row), which the
// text right-aligns with the labels of the entries next to it and follows
// with two blanks. A table has only `table` (shared, as a block is copied
// with it and most blocks have none), a file line only `raw`, the line's own
// bytes (which the text spells with `escaped`). `role` marks the
// few blocks that a renderer may want to find on their own, whatever their
// words: "title" (a tableau's title, or why it is not shown), "end" (the
// chase's last entry: why it stopped), "verdict" (the verdict's first
// sentence), "form" (the schema's normal form) and "breach" (a dependency
// that breaks a normal form); none for the rest. The text ignores it.
enum class block_role : std::uint8_t {
  none,
  title,
  end,
  verdict,
  form,
  breach
};

// The word of role `r` ("verdict"), empty for none.
[[nodiscard]] std::string_view role_name(block_role r);

struct block {
  block_kind kind = block_kind::paragraph;
  block_role role = block_role::none;
  std::size_t depth = 0;
  sentence spans;
  std::string label;
  std::shared_ptr<const text_table> table;
  std::string raw;
};

// A part of the explanation: the text prints its blocks and an empty line
// between two sections. `name` says which part it is: "components",
// "initial", "chase", "final", "verdict", "preservation", and for the
// analyses "schema", "keys", "cover", "component" (one per distinct
// component), "synthesis", "bcnf" and "repair"; with multivalued
// dependencies "fourth". `title` is a short plain title of its own
// ("initial tableau", "keys of R", "component 2"), which the text does not
// print.
struct section {
  std::string name;
  std::string title;
  std::vector<block> items;
};

// `s` as the text prints it: words as they are, names as `shown` spells
// them, and at a break a newline and `indent`.
[[nodiscard]] std::string console(const sentence& s,
                                  std::string_view indent = "");

// Appends `console(s, indent)` to `out`.
void append_console(std::string& out, const sentence& s,
                    std::string_view indent = "");

// The widest a side of a dependency is shown in full in a step.
inline constexpr std::size_t kSideWidth = 60;

// The most multivalued dependencies that hold in a schema its line lists; a
// count says how many more there are.
inline constexpr std::size_t kMaxHolding = 100;

// Every section of the explanation, in the order the text prints them.
[[nodiscard]] std::vector<section> sections_of(const explanation& e);

// The most blocks a section is held with: a longer one (the components; the
// preservation, the minimal cover and the suggested files of many
// dependencies; under --mvd the chase's dependencies and the 4NF) is handed
// on in pieces of this many.
inline constexpr std::size_t kPieceBlocks = 4096;

struct section_part;

// What takes the sections as they are made: a section or a piece of one, and
// where it stands. False stops the rest.
using section_sink = std::function<bool(section&&, const section_part&)>;

// Where a section handed on stands: whole (first and last), or one piece of
// a section too long to hold, its pieces handed on one after the other, each
// with the section's name and title and the blocks that follow the last.
struct section_part {
  bool first = true;  // its first piece, or the section whole
  bool last = true;   // its last piece, or the section whole
  // The width of the labels of the section's entries, the widest of all its
  // pieces (0 when it has none): the text aligns each piece's to it.
  std::size_t label_width = 0;
  // For a section in pieces: makes its pieces again, in order, each handed
  // to the sink given, for a renderer that passes over the section twice
  // (the JSON, its lines and then its items). False when that sink stopped.
  std::function<bool(const section_sink&)> again;
};

// The same sections handed one at a time to `each`, each as soon as it is
// made and let go once `each` returns: a renderer that writes them out as
// they come holds one section, or one piece of a long one, not the
// explanation's every sentence. False from `each` stops the rest.
void for_each_section(const explanation& e, const section_sink& each);

// Step `k` of the chase, as "pass 1: A->B rows 1,2 agree on A: b12 := a2".
// A side of the dependency wider than kSideWidth characters shows its first
// names and how many it has in all, as "N1,N2,... (25000 names)".
[[nodiscard]] std::string step_text(const explanation& e, std::size_t k);

// A symbol of the chase with multivalued dependencies (mvd_step's numbers)
// in the tableau's notation: a2, b13.
[[nodiscard]] std::string mvd_symbol(const explanation& e, std::uint32_t x);

// Step `k` of the chase with multivalued dependencies, as "A->>B: rows 1,2
// agree on A: new row 4 = a1 a2 a3", or for a functional dependency "B->C:
// rows 1,2 agree on B: b13 := a3".
[[nodiscard]] std::string mvd_step_text(const explanation& e, std::size_t k);

// The line of dependency `d` in the preservation section, as "A->B:
// preserved" or "A->B: not preserved: " and its reason.
[[nodiscard]] std::string preservation_text(const explanation& e,
                                            std::size_t d);

// That line after its dependency: ": preserved", or ": not preserved: " and
// the reason, for a renderer that draws the dependency apart.
[[nodiscard]] std::string outcome_text(const explanation& e, std::size_t d);

// A rule as written: its left names joined by ",", "->", its right name.
[[nodiscard]] std::string rule_text(const model& m, const rule& r);

// Why dependency `d` is not preserved ("" when it is): "no component holds
// Z, so nothing can reach it", or "from A the components reach only A, not B".
[[nodiscard]] std::string reason(const explanation& e, std::size_t d);

// The one line that says why `b` keeps the component `p` out of a form, as
// "C->B breaks BCNF in A,B,C: C is not a superkey of A,B,C".
[[nodiscard]] std::string reason(const model& m, const part& p,
                                 const breach& b);

// The same for the whole schema: "C->B breaks BCNF in R: C is not a superkey
// of R".
[[nodiscard]] std::string reason(const model& m, const breach& b);

// Why the BCNF decomposition split a piece, and into what: "C->D breaks BCNF
// in A,B,C,D: C is not a superkey of A,B,C,D; split into C,D and A,B,C".
[[nodiscard]] std::string split_text(const model& m, const split& s);

// The same without names, for split `k` (from 0) of a decomposition too wide
// to name every piece: pieces are numbered by the split that parts them,
// "piece 7, the rest of piece 6 (1994 names): a dependency breaks BCNF in
// it; split into 5 names and 1990 names".
[[nodiscard]] std::string split_reference_text(const split& s, std::size_t k);

// Why the 3NF synthesis made its component `k`: "A,B: for A->B,C of the
// minimal cover", or "A,C: a key of R, which no other component holds".
[[nodiscard]] std::string ground_text(const model& m, const analysis& a,
                                      std::size_t k);

// The closure calculator's lines: X, one line per dependency that grew the
// closure ("pass 1: A->B,C adds B,C: A,B,C"), the pass that added nothing,
// X+ and whether X is a key of R.
[[nodiscard]] std::vector<std::string> closure_lines(const model& m,
                                                     const closure_trace& t);

// The same as a section ("closure") of blocks: a paragraph per name left
// out, the heading, an entry per step, and paragraphs for X+ and the key.
[[nodiscard]] section closure_section(const model& m, const closure_trace& t);

// One of those lines: step `k`.
[[nodiscard]] std::string closure_step_text(const model& m,
                                            const closure_trace& t,
                                            std::size_t k);

#endif  // LOSSLESS_SENTENCES_H_
