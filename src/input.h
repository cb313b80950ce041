// The input format, read once into one `model`: a line holding "->" is a
// functional dependency (P, Q -> R); under --mvd one whose arrow is followed
// by ">" is a multivalued dependency (P ->> Q), and one of the form
// *(P,Q; Q,R; P,R) a join dependency; any other non-empty line is a
// component (P,Q,R). Blanks and tabs around a name are dropped.
#ifndef LOSSLESS_INPUT_H_
#define LOSSLESS_INPUT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hash_table.h"

// An attribute's number: names are numbered as they are first seen.
using attr = std::uint32_t;

// A tableau column: `model::order` lists the attribute of each, and
// `model::colof` maps an attribute to its column. A type of its own, so that
// an attribute's number never passes for a column, or a column for an
// attribute, without saying so: `column{k}` makes one, `index(c)` reads it.
enum class column : std::uint32_t {};

[[nodiscard]] constexpr std::uint32_t index(column c) {
  return static_cast<std::uint32_t>(c);
}

// A stretch of `model::lists`: the numbers of one name list.
struct slice {
  std::uint32_t at = 0;
  std::uint32_t size = 0;
};

// A table slot of `probe`'s: a number in the low 32 bits and the high 32
// bits of its key's hash above them; all bits set when empty.
inline constexpr std::uint64_t kEmptySlot = ~std::uint64_t{0};
inline constexpr attr kNoName = 0xFFFFFFFF;

// The slot of `probe`'s table that holds number `k`, of key hash `h`.
[[nodiscard]] constexpr std::uint64_t tagged(std::uint64_t h, std::size_t k) {
  return h >> 32 << 32 | k;
}

// A table of the project's discipline (hash_table.h), kept as bare slots:
// the slot of the key of hash `h` for which `same(number)` holds, or the
// empty slot where it would go; slots.size() while the table is empty. A
// slot packs the key's number with the high bits of its hash (see
// kEmptySlot), 8 bytes a key, which keeps the reader's memory per short line
// low; the probe starts at the low bits of the hash, which are well mixed,
// and numbers are compared only where the stored hash bits agree, so a probe
// rarely looks at another key.
template <class Same>
[[nodiscard]] std::size_t probe(const std::vector<std::uint64_t>& slots,
                                std::uint64_t h, Same&& same) {
  if (slots.empty()) {
    return 0;
  }
  const std::uint64_t tag = tagged(h, 0);
  return hash_table::probe(slots.size(), h, [&](std::size_t i) {
    const std::uint64_t e = slots[i];
    return e == kEmptySlot || ((e & ~std::uint64_t{kNoName}) == tag &&
                               same(static_cast<std::uint32_t>(e)));
  });
}

// Makes room in a table of `probe`'s for one key more than `count`: when it
// would be more than half full, the table doubles (or grows to fit) and takes
// back keys 0 to count-1, key k of hash key_hash(k).
template <class Hash>
inline void make_room(std::vector<std::uint64_t>& slots, std::size_t count,
                      Hash&& key_hash) {
  if (2 * (count + 1) <= slots.size()) {
    return;
  }
  slots.assign(hash_table::size_for(
                   count + 1, std::max<std::size_t>(16, 2 * slots.size())),
               kEmptySlot);
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint64_t h = key_hash(k);
    // The keys are distinct: each goes to the first empty slot.
    slots[hash_table::probe(slots.size(), h, [&](std::size_t i) {
      return slots[i] == kEmptySlot;
    })] = tagged(h, k);
  }
}

// A hash of a list of numbers, its high and low bits both well mixed, for
// `probe`.
[[nodiscard]] std::uint64_t hash_of(std::span<const attr> xs);

// One component line.
struct component {
  slice names;         // as written: input order, repeats kept
  slice set;           // the same names sorted by number, each once
  std::uint32_t line;  // its line number, from 1
};

// Walks a store that hands out its items by value, `(*store)[i]`, in order of
// index: what a range-for over the component lines or the names needs.
template <class Store, class Value>
class by_index {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  by_index() = default;
  by_index(const Store* all, std::size_t i) : all_(all), i_(i) {}
  Value operator*() const { return (*all_)[i_]; }
  by_index& operator++() {
    ++i_;
    return *this;
  }
  by_index operator++(int) {
    by_index old = *this;
    ++i_;
    return old;
  }
  bool operator==(const by_index& o) const { return i_ == o.i_; }

 private:
  const Store* all_ = nullptr;
  std::size_t i_ = 0;
};

// Every component line, 8 bytes a line: a line keeps only its number and the
// number of its name list as written. Lines that list the same names in the
// same order share one list (and its set), so a file of millions of short,
// mostly repeated lines costs little more than its line count.
class component_lines {
 public:
  struct spelling {
    slice names, set;
  };
  struct entry {
    std::uint32_t spelling, line;
  };

  [[nodiscard]] component operator[](std::size_t i) const {
    const entry e = lines_[i];
    const spelling& w = spellings_[e.spelling];
    return {w.names, w.set, e.line};
  }
  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  [[nodiscard]] bool empty() const { return lines_.empty(); }

  // Walks the lines, each as a `component` value.
  using iterator = by_index<component_lines, component>;
  [[nodiscard]] iterator begin() const { return {this, 0}; }
  [[nodiscard]] iterator end() const { return {this, lines_.size()}; }

  // The distinct name lists as written, and each line's.
  std::vector<spelling> spellings_;
  std::vector<entry> lines_;
  // While reading: the spellings, and the sets no line spells, by a hash of
  // their numbers (see `probe`), and how many.
  std::vector<std::uint64_t> table_;
  std::size_t keys_ = 0;
};

// Every attribute's name, numbered as first seen: the bytes of all names in
// one store with offsets, 4 bytes a name besides its bytes, where a string
// apiece would cost 32 and an allocation for a long name.
class name_store {
 public:
  [[nodiscard]] std::string_view operator[](std::size_t c) const {
    return {chars_.data() + start_[c], start_[c + 1] - start_[c]};
  }
  [[nodiscard]] std::size_t size() const { return start_.size() - 1; }
  [[nodiscard]] bool empty() const { return size() == 0; }
  void push_back(std::string_view name);
  // Room for `names` names of `bytes` bytes in all.
  void reserve(std::size_t names, std::size_t bytes);

  using iterator = by_index<name_store, std::string_view>;
  [[nodiscard]] iterator begin() const { return {this, 0}; }
  [[nodiscard]] iterator end() const { return {this, size()}; }

 private:
  std::string chars_;
  std::vector<std::uint32_t> start_{0};  // name c is [start_[c], start_[c+1])
};

// One functional dependency lhs -> rhs, each side as written. Neither side is
// ever empty, but either may hold the empty name.
struct dep {
  slice lhs, rhs;
  std::uint32_t line;  // its line number, from 1
};

// Every dependency line of one kind, in input order, handed out by value as
// `dep`s: 12 bytes a line where a `dep` takes 20. A line's right side is read
// into `model::lists` right after its left side, so one offset gives both,
// and the two sizes share one word: the left's below 32,768 names in its high
// half, the right's below 65,536 in its low half. A line with a longer side
// (rare, and then its names cost far more than the line) keeps its sizes
// aside, by number, under the word's top bit.
class dep_lines {
 public:
  struct entry {
    std::uint32_t at, line, sizes;
  };
  struct wide {
    std::uint32_t left, right;
  };
  static constexpr std::uint32_t kWide = 0x80000000U;

  [[nodiscard]] dep operator[](std::size_t i) const {
    const entry e = lines_[i];
    wide w{e.sizes >> 16, e.sizes & 0xFFFFU};
    if ((e.sizes & kWide) != 0) {
      w = wide_[e.sizes & ~kWide];
    }
    return {{e.at, w.left}, {e.at + w.left, w.right}, e.line};
  }
  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  [[nodiscard]] bool empty() const { return lines_.empty(); }
  void reserve(std::size_t n) { lines_.reserve(n); }
  // Files `d`, whose right side's list follows its left side's.
  void push_back(const dep& d);

  using iterator = by_index<dep_lines, dep>;
  [[nodiscard]] iterator begin() const { return {this, 0}; }
  [[nodiscard]] iterator end() const { return {this, lines_.size()}; }

 private:
  std::vector<entry> lines_;
  std::vector<wide> wide_;  // the sizes of lines with a longer side
};

// One join dependency *(R1; R2; ...; Rk), read with --mvd: each part's names
// as written, none of them empty.
struct join_dep {
  std::vector<slice> parts;
  std::uint32_t line = 0;  // its line number, from 1
};

// The whole input.
struct model {
  name_store names;                 // attribute c is names[c]
  std::vector<bool> held;           // whether some component holds c
  std::vector<attr> lists;          // every name list, one after another
  component_lines comps;            // every component line, in input order
  std::vector<std::uint32_t> rows;  // the first component line of each
                                    // distinct set, in input order: a
                                    // repeated component is chased once
  dep_lines deps;                   // in input order
  dep_lines mvds;  // the multivalued dependencies X ->> Y, in input
                   // order: filled only when read with them
  std::vector<join_dep> joins;  // the join dependencies, in input order:
                                // filled only when read with --mvd
  std::vector<attr> outside;    // dependency names no component holds, in
                                // order of first appearance (left side first)
  // The tableau's columns: the component names ascending by unsigned bytes
  // (a proper prefix first), then `outside`. order[k] is the attribute in
  // column k, and colof[c] the column of attribute c.
  std::vector<attr> order;
  std::vector<column> colof;
  std::size_t inside = 0;    // columns [0, inside) are held by components
  bool lastempty = false;    // whether the last line read was empty
  bool multivalued = false;  // whether "->>" lines are read into `mvds`

  // The number of each name, by hash (see `probe`). No name is stored
  // twice.
  std::vector<std::uint64_t> ids;
  // While reading: the numbers of short names last seen, by a hash of the
  // name's bytes packed in one word with its length (kEmptySlot where
  // none), which spares most lines of short names a lookup in `ids`.
  static constexpr unsigned kRecentBits = 12;
  static constexpr std::size_t kRecent = std::size_t{1} << kRecentBits;
  std::vector<std::pair<std::uint64_t, attr>> recent;

  [[nodiscard]] std::span<const attr> of(slice s) const {
    return {lists.data() + s.at, s.size};
  }
  // Whether the tableau is chased with rules that add rows: multivalued or
  // join dependencies (mvd_chase.h), not by the fast chase alone.
  [[nodiscard]] bool adds_rows() const {
    return !mvds.empty() || !joins.empty();
  }
  // The components' columns, [0, inside), in order: the schema the 4NF
  // checks judge.
  [[nodiscard]] std::vector<column> inside_columns() const {
    std::vector<column> out;
    out.reserve(inside);
    for (std::uint32_t c = 0; c < inside; ++c) {
      out.push_back(column{c});
    }
    return out;
  }
  // The attributes of tableau columns `cols`, in their order.
  [[nodiscard]] std::vector<attr> attrs_at(std::span<const column> cols) const {
    std::vector<attr> out;
    out.reserve(cols.size());
    for (const column c : cols) {
      out.push_back(order[index(c)]);
    }
    return out;
  }
  // The number of `name`, if some line uses it.
  [[nodiscard]] std::optional<attr> find(std::string_view name) const {
    const std::size_t at = slot(name, hash_of(name));
    if (at == ids.size() || ids[at] == kEmptySlot) {
      return std::nullopt;
    }
    return static_cast<attr>(ids[at]);
  }
  [[nodiscard]] static std::uint64_t hash_of(std::string_view name) {
    return std::hash<std::string_view>{}(name);
  }
  // The slot of `name`, of hash `h`, in `ids`, or of the empty slot where it
  // would go; ids.size() while `ids` is empty.
  [[nodiscard]] std::size_t slot(std::string_view name, std::uint64_t h) const {
    return probe(ids, h, [&](attr c) { return names[c] == name; });
  }
};

// Returns `s` without its leading and trailing blanks and tabs. Other bytes,
// a carriage return among them, stay.
[[nodiscard]] std::string_view trim(std::string_view s);

// Splits `s` at every (non-overlapping, leftmost) occurrence of the non-empty
// `delim` and trims each piece. n occurrences give n+1 pieces; empty pieces
// are kept as empty names.
[[nodiscard]] std::vector<std::string_view> explode(std::string_view s,
                                                    std::string_view delim);

// The same, into `out` (cleared first), so that a reading loop can reuse its
// storage.
void explode(std::string_view s, std::string_view delim,
             std::vector<std::string_view>& out);

// Reads one non-empty line, number `line`, into `m`: a dependency line
// appends to `m.deps` only (to `m.mvds` for "->>" when `m.multivalued`); a
// join dependency line, only when `m.multivalued`, to `m.joins`; a
// component line appends to `m.comps` and makes its names held. Any further
// arrow after the first is ignored. The columns are settled by `read` once
// every line is in.
void classify(std::string_view line, std::uint32_t number, model& m);

// The UTF-8 encoding of U+FEFF, the byte-order mark.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls `f(line, number)` with every non-empty line of `text`, numbered from
// 1. Every newline ends a line and the text after the last newline is a line
// too (empty when the text ends with one). A carriage return at the end of a
// line is not part of the record, so such a line is seen without it; nor is
// a UTF-8 byte-order mark at the very start of the text, which editors write
// to say the file is UTF-8. Returns whether the last line was empty.
template <class F>
bool each_line(std::string_view text, F&& f) {
  bool lastempty = false;
  std::uint32_t number = 0;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    ++number;
    if (start == 0 && line.starts_with(kByteOrderMark)) {
      line.remove_prefix(kByteOrderMark.size());
    }
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lastempty = line.empty();
    if (!lastempty) {
      f(line, number);
    }
    if (end == text.size()) {
      return lastempty;
    }
    start = end + 1;
  }
}

// Reads a whole input text; the model keeps nothing of the text itself. With
// `multivalued`, "->>" lines are multivalued dependencies and "*(...)" lines
// join dependencies.
[[nodiscard]] model read(std::string_view text, bool multivalued = false);

// The parts of a join dependency line, "*(" names ";" names ... ")" with
// names separated by commas, blanks and tabs around each dropped, if `line`
// is one: no arrow, at least one part, no empty name. Anything else is not
// a join dependency and reads as it does without --mvd.
[[nodiscard]] std::optional<std::vector<std::vector<std::string_view>>>
join_parts(std::string_view line);

#endif  // LOSSLESS_INPUT_H_
