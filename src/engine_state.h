// The fast chase's state, for the engine's own files (engine*.cpp) alone:
// the one class `engine`, each field with what it holds and what holds
// between two steps of the chase, and the small steps every regime takes,
// inlined. See doc/design.md, "The fast chase".
#ifndef LOSSLESS_ENGINE_STATE_H_
#define LOSSLESS_ENGINE_STATE_H_

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checks.h"
#include "engine.h"
#include "flat_map.h"
#include "hash_table.h"
#include "input.h"

// Checks of preconditions (LOSSLESS_EXPECT) come from checks.h.

namespace fast_chase {

// Reports a broken invariant or precondition `what`, found at `file`:`line`
// (or at a point of the chase given as `file`), and aborts.
[[noreturn]] void broken(const char* what, const char* file, int line);

// The engine numbers the tableau's columns by their attributes (`attr`),
// not by their place in `model::order`: the verdict does not depend on the
// order of the columns, and the model's name lists are attributes already.
using row = std::uint32_t;
// An item_id names a class of a column's items (symbols) known to be equal,
// the one number that stands for all of them; kNone in a cell is the row's
// own item, which no other row holds. Column c's distinguished item is
// item_id c.
using item_id = std::uint32_t;

inline constexpr std::uint32_t kNone = flat_map::kAbsent;

// A left side at least this long keeps, per row, how many of its columns the
// row still lacks, so that a row is not walked along it once per column it
// gains.
inline constexpr std::size_t kLong = 8;

// A filing keeps the classes of a left side this short, and of this many
// columns of the right side (see `file`).
inline constexpr std::size_t kInline = 3;

// How many merges ahead the chase asks for the cells a merge will read.
inline constexpr std::size_t kAhead = 8;

// Marks a column of `engine::changed_` that the row gained (its own item
// until then).
inline constexpr std::uint32_t kFresh = 0x80000000U;

// Two 32-bit numbers as one key.
inline std::uint64_t at(std::uint32_t hi, std::uint32_t lo) {
  return (std::uint64_t{hi} << 32) | lo;
}

// Lists of numbers by a key in [0, n), in one array with offsets: what
// vectors of vectors would hold, without an allocation per key.
struct lists {
  std::vector<std::uint32_t> start;  // key k's list is [start[k], start[k+1])
  std::vector<std::uint32_t> entries;

  [[nodiscard]] std::span<const std::uint32_t> operator[](std::size_t k) const {
    return {entries.data() + start[k], entries.data() + start[k + 1]};
  }
  [[nodiscard]] std::size_t size(std::size_t k) const {
    return start[k + 1] - start[k];
  }

  // Built from `each(emit)`, which calls emit(key, entry) for every entry;
  // it is called twice, to count and then to fill.
  template <class Each>
  static lists of(std::size_t n, Each&& each) {
    lists l;
    l.start.assign(n + 2, 0);
    each([&](std::size_t k, std::uint32_t) { ++l.start[k + 2]; });
    for (std::size_t k = 2; k < l.start.size(); ++k) {
      l.start[k] += l.start[k - 1];
    }
    l.entries.resize(l.start.back());
    each([&](std::size_t k, std::uint32_t entry) {
      l.entries[l.start[k + 1]++] = entry;
    });
    l.start.pop_back();
    return l;
  }
};

// What the chase applies: the dependencies with the same left side act as
// one *bundle*, with the union of their right sides (a rule is a dependency
// with one right-side name; a bundle has any number). Names of the left side
// on the right change nothing and are left out, and so are names that no
// left side reads and no component holds. Each name once on a side, in
// one arena: the left side sorted, the right side's held columns (those of
// some component) first. Bundle d is d in every table indexed by bundle.
struct bundles {
  std::vector<attr> arena;
  struct side_pair {
    std::uint32_t lhs, nl, rhs, nr;
    std::uint32_t held;  // of the right side's columns
  };
  std::vector<side_pair> at;

  [[nodiscard]] std::size_t size() const { return at.size(); }
  [[nodiscard]] std::span<const attr> lhs(std::size_t d) const {
    return {arena.data() + at[d].lhs, at[d].nl};
  }
  [[nodiscard]] std::span<const attr> rhs(std::size_t d) const {
    return {arena.data() + at[d].rhs, at[d].nr};
  }
};

// Groups the dependencies by their left sides (engine.cpp).
bundles make_bundles(const model& m);

// The stored cells of the tableau, each holding its class. In a tableau of
// more than `dense_cells` cells, a row's cells live in a small hash table of
// its own until the row holds an eighth of the columns (where an array costs
// about what the table does); then the row gets an array, 4 bytes a cell. A
// smaller tableau has every row's array from the start. A row's table lies
// in one piece, so looking a cell up reads one or two cache lines.
class row_cells {
 public:
  void reset(std::size_t rows, std::size_t cols, std::size_t dense_cells) {
    cols_ = cols;
    dense_.assign(rows, nullptr);
    sparse_.assign(rows, {});
    count_.assign(rows, 0);
    if (cols > 0 && rows * cols <= dense_cells) {
      for (row r = 0; r < rows; ++r) {
        dense_[r] = new_row();
      }
    }
  }

  [[nodiscard]] item_id get(row r, attr c) const {
    if (dense_[r] != nullptr) {
      return dense_[r][c];
    }
    const std::vector<std::uint64_t>& table = sparse_[r];
    if (table.empty()) {
      return kNone;
    }
    const std::uint64_t e = table[place(table, c)];
    return e == 0 ? kNone : static_cast<item_id>(e);
  }

  // Asks for cell (r, c) to be brought into cache, where the row is dense:
  // a caller that knows the cells it will read next overlaps their misses.
  void prefetch(row r, attr c) const {
    if (dense_[r] != nullptr) {
      __builtin_prefetch(dense_[r] + c);
    }
  }

  // How many cells of row r are stored.
  [[nodiscard]] std::size_t count(row r) const { return count_[r]; }
  [[nodiscard]] bool dense(row r) const { return dense_[r] != nullptr; }
  // Calls f(c) for each stored column c of a row that is not dense.
  template <class F>
  void each_column(row r, F&& f) const {
    for (const std::uint64_t e : sparse_[r]) {
      if (e != 0) {
        f(static_cast<attr>((e >> 32) - 1));
      }
    }
  }
  [[nodiscard]] std::size_t cols() const { return cols_; }

  // Stores cell (r, c) with class k; returns whether it was not stored.
  bool set(row r, attr c, item_id k) {
    if (dense_[r] != nullptr) {
      item_id& cell = dense_[r][c];
      const bool fresh = cell == kNone;
      count_[r] += fresh ? 1 : 0;
      cell = k;
      return fresh;
    }
    std::vector<std::uint64_t>& table = sparse_[r];
    if (2 * (std::size_t{count_[r]} + 1) > table.size()) {
      grow(table);
    }
    std::uint64_t& slot = table[place(table, c)];
    const bool fresh = slot == 0;
    slot = (c + std::uint64_t{1}) << 32 | k;
    if (!fresh) {
      return false;
    }
    ++count_[r];
    if (8 * std::size_t{count_[r]} > cols_) {
      item_id* cells = new_row();
      for (const std::uint64_t e : table) {
        if (e != 0) {
          cells[(e >> 32) - 1] = static_cast<item_id>(e);
        }
      }
      dense_[r] = cells;
      std::vector<std::uint64_t>().swap(table);
    }
    return true;
  }

 private:
  // A row of cols_ cells, none stored, cut from a block of about 4 MiB (or
  // of every row, if they take less): rows come to lie side by side, and a
  // block that large can be given huge pages. A block's storage is reserved
  // at once and filled a row at a time, so its rows never move and
  // untouched rows cost nothing.
  item_id* new_row() {
    if (blocks_.empty() ||
        blocks_.back().capacity() - blocks_.back().size() < cols_) {
      blocks_.emplace_back();
      blocks_.back().reserve(
          std::max<std::size_t>(1, std::min(kBlock / cols_, dense_.size())) *
          cols_);
    }
    std::vector<item_id>& block = blocks_.back();
    block.insert(block.end(), cols_, kNone);
    return block.data() + block.size() - cols_;
  }

  static constexpr std::size_t kBlock = std::size_t{1} << 20;  // cells

  // The slot of a row's table (not empty) that holds column c's cell, or
  // the empty slot where it would go. A slot holds c + 1 in its high half
  // and the class in its low half; 0 is an empty slot. A row's table follows
  // the project's discipline (hash_table.h) but is a bare vector, not an
  // `open_table`: a tableau may have millions of rows, and the table's size
  // and count are known here already (count_), so each row costs a vector's
  // 24 bytes and no more.
  static std::size_t place(const std::vector<std::uint64_t>& table, attr c) {
    const std::uint64_t key = c + std::uint64_t{1};
    return hash_table::probe(
        table.size(),
        hash_table::home(key, hash_table::shift_for(table.size())),
        [&](std::size_t i) { return table[i] == 0 || table[i] >> 32 == key; });
  }

  // Doubles a row's table (4 slots to begin with).
  static void grow(std::vector<std::uint64_t>& table) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(4, 2 * table.size()),
                                   0);
    old.swap(table);
    for (const std::uint64_t e : old) {
      if (e != 0) {
        table[place(table, static_cast<attr>((e >> 32) - 1))] = e;
      }
    }
  }

  std::size_t cols_ = 0;
  std::vector<std::vector<std::uint64_t>> sparse_;  // a row's table, until
                                                    // it is dense
  std::vector<item_id*> dense_;  // per row, once it is dense: its cells
  std::vector<std::vector<item_id>> blocks_;  // where the dense rows live
  std::vector<std::uint32_t> count_;
};

// The fast chase of one model. Its regimes run in this order, each in a file
// of its own, over the one state declared below:
//
//   engine.cpp           `run`: the input's tables, then the regimes in turn,
//                        and the loop of the chase proper
//   engine_shortcut.cpp  `can_win` and `shortcut`: before any cell is stored
//   engine_passes.cpp    `passes`: a small tableau in flat passes, handing its
//                        classes over when it runs out of work
//   engine_filing.cpp    the chase proper: lay-out, filing, visits, merges
//   engine_sweeps.cpp    sweeps and their batches, over a filling tableau
//   engine_check.cpp     `check_invariants`
//
// Between two steps of the loop in `run` (a merge, a batch's merge, a sweep's
// turn, a visit), every invariant written beside the fields below holds, and
// `check_invariants` checks them all.
class engine {
 public:
  engine(const model& m, effort& work, const strategy& how);

  // The verdict: true when the decomposition is lossless.
  bool run();

  // Checks every invariant written below, aborting with a message that names
  // the first one broken. `where` names the point of the chase, for the
  // message.
  void check_invariants(const char* where) const;

 private:
  // A merge to do: rows a and b take one class in column col.
  struct pending {
    row a, b;
    attr col;
  };

  // Merges a sweep sends: row a with each row of word w in `rows`, in
  // column col. A sweep may send tens of millions; an entry for up to 64
  // keeps them small.
  struct batch {
    row a;
    attr col;
    std::uint32_t w;
    std::uint64_t rows;
  };

  // The words of a column's bits for the same 64 rows (see `sweep`).
  struct word_bits {
    std::uint64_t news, stored, plain;
    std::uint64_t taken;  // the news of the sweep under way
  };

  // A class of items of one column known to be equal, with the rows that
  // hold it. Column c's distinguished class is item_id c, and keeps no list
  // of its rows (see `merge`).
  struct cell_class {
    std::vector<row> rows;
  };

  // A long left side as one row sees it: how many of its columns the row
  // does not store yet, counted when `visit` number `since` first met it.
  struct progress {
    std::uint32_t missing, since;
  };

  // A row filed under a bundle and its left side's classes (see `file`),
  // with hints: its classes on the first right-side columns (or kNone).
  struct filed_row {
    row who;
    std::array<item_id, kInline> hints;
  };

  // A slot of the filing table.
  struct filing {
    std::uint64_t hash;    // signature(filed.who, bundle) when filed
    std::uint32_t bundle;  // kNone in an empty slot
    std::array<item_id, kInline> classes;  // of a left side this short, or 0
    filed_row filed;
  };

  enum class outcome { lossless, lossy, undecided };

  // engine.cpp: the regime switches.
  void build_holders();
  void build_readers();
  std::optional<bool> prepare();
  bool step();
  void check_at(const char* where) const;
  void check_step();

  // engine_shortcut.cpp: before any cell is stored.
  std::vector<row> can_win();
  bool shortcut(const std::vector<row>& hopeful);
  [[nodiscard]] bool holds(attr y, std::span<const attr> xs) const;

  // engine_passes.cpp: the plain passes over a small tableau, with their
  // own state.
  template <class Node>
  struct flat_chase;
  outcome passes();
  [[nodiscard]] std::size_t filling() const;

  // engine_filing.cpp: the chase proper.
  void lay_out();
  void hold();
  void index();
  void visit(row r);
  [[nodiscard]] std::vector<attr> stored(row r) const;
  [[nodiscard]] std::uint32_t missing(row r, std::uint32_t d) const;
  template <class F>
  void each_bundle(row r, attr c, F&& f) const;
  void check(row r, std::uint32_t d);
  [[nodiscard]] std::uint64_t signature(row r, std::uint32_t d) const;
  [[nodiscard]] bool same_classes(row a, row b, std::uint32_t d) const;
  filed_row* file(row r, std::uint32_t d);
  [[nodiscard]] std::array<item_id, kInline> hinted(row r,
                                                    std::uint32_t d) const;
  void refile();
  void count_gain(row r, attr c, bool now);
  void join(row r, attr c, item_id k);
  void merge(row a, row b, attr c);

  // engine_sweeps.cpp: sweeps and their batches.
  void start_sweeping();
  void sweep();
  void apply(std::uint32_t d, std::uint32_t w);
  void next_of_batch();
  void step_ahead();

  // engine_check.cpp: the parts of `check_invariants`.
  void check_classes(const char* where) const;
  void check_filings(const char* where) const;
  void check_bits(const char* where) const;
  void check_queues(const char* where) const;

  // Small steps that every regime takes, kept here to be inlined.

  [[nodiscard]] bool distinguished(item_id k) const { return k < cols_; }

  // The columns of row r's component, ascending.
  [[nodiscard]] std::span<const attr> set(row r) const {
    return m_.of(m_.comps[m_.rows[r]].set);
  }

  // The row of the lowest bit of `rows`, in word w.
  static row row_of(std::uint32_t w, std::uint64_t rows) {
    return static_cast<row>(std::size_t{w} * 64 +
                            static_cast<unsigned>(std::countr_zero(rows)));
  }

  // One more class k into the hash h of a left side's classes.
  static std::uint64_t mixed(std::uint64_t h, item_id k) {
    h = (h ^ k) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 31);
  }

  // The class of cell (r, c), kNone for r's own item. While sweeping, the
  // bits answer first: a distinguished cell may be stored in them alone,
  // and a cell not stored there is r's own item. Only a cell of another
  // class is read from the row.
  [[nodiscard]] item_id cell(row r, attr c) const {
    if (sweeping_) {
      const word_bits& b = bits(c)[r / 64];
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      if ((b.plain & bit) != 0) {
        return c;
      }
      if ((b.stored & bit) == 0) {
        return kNone;
      }
    }
    return cells_.get(r, c);
  }

  // Stores cell (r, c) with class k, and its bits while sweeping. A cell
  // that turns distinguished while sweeping lives in its bits alone (see
  // `cell`): most merges of a filling tableau are such, and a word of bits
  // takes 64 of them where the rows lie far apart.
  void put(row r, attr c, item_id k) {
    LOSSLESS_EXPECT(r < count_.size() && c < cols_,
                    "a cell inside the tableau");
    if (!sweeping_ || !distinguished(k)) {
      cells_.set(r, c, k);
    }
    if (sweeping_) {
      mark(r, c, k);
    }
  }

  void mark(row r, attr c, item_id k) {
    const std::uint64_t bit = std::uint64_t{1} << (r % 64);
    bits(c)[r / 64].stored |= bit;
    if (distinguished(k)) {
      bits(c)[r / 64].plain |= bit;
    }
  }

  // Column c's words of bits.
  word_bits* bits(attr c) { return bits_.data() + std::size_t{c} * words_; }
  const word_bits* bits(attr c) const {
    return bits_.data() + std::size_t{c} * words_;
  }

  // Row r's cell in column c changed to class k; `gained` when it was r's
  // own item. While sweeping, a cell turned distinguished waits for the
  // next sweep instead of a visit.
  void changed(row r, attr c, item_id k, bool gained) {
    if (sweeping_ && distinguished(k)) {
      if (gained && long_readers_.size(c) != 0) {
        count_gain(r, c, false);
      }
      std::uint64_t& word = bits(c)[r / 64].news;
      if (word == 0) {
        if (touched_[c].empty()) {
          touched_cols_.push_back(c);
        }
        touched_[c].push_back(r / 64);
      }
      word |= std::uint64_t{1} << (r % 64);
      return;
    }
    changed_[r].push_back(gained ? c | kFresh : c);
    if (!queued_[r]) {
      queued_[r] = true;
      dirty_.push_back(r);
    }
  }

  // Row r's cell in column c has become distinguished.
  void gain(row r, attr c) {
    if (m_.held[c]) {
      won_ = won_ || ++count_[r] == m_.inside;
    }
  }

  void send(row a, attr c, std::uint32_t w, std::uint64_t rows) {
    if (rows != 0) {
      batches_.push_back(batch{a, c, w, rows});
    }
  }

  // --- The state. -------------------------------------------------------
  //
  // Regimes: before `lay_out` (the shortcut, the passes) only the input's
  // tables and count_ mean anything; `lay_out` (by the passes' hand-over or
  // by `run`) sets up the cells, classes and queues; `index` the tables of
  // who reads what; `start_sweeping` the bits. laid_out_, indexed_ and
  // sweeping_ say which have happened.

  // The input and how to go about it (from `strategy`), fixed.
  const model& m_;
  effort& work_;
  std::size_t dense_cells_;
  std::size_t pass_work_;
  std::size_t pass_cells_;
  std::size_t pass_fill_;  // 0: no filling gate
  std::size_t narrow_rows_;
  std::size_t sweep_from_;
  std::size_t sweep_later_;
  std::size_t sweep_pause_;  // at least 1
  std::size_t check_every_;  // 0: the state is checked only where checks
                             // are compiled in, at regime boundaries
  std::size_t steps_ = 0;    // steps of the loop in `run`, for check_every_

  // The input's tables, fixed once built by `run`. The tableau has a row per
  // distinct component (model::rows) and a column per attribute, cols_ of
  // them. bundles_ holds each left side once, with the union of the right
  // sides of its dependencies (see `bundles`). holders_[c] lists the rows
  // whose component holds c; it is released when the chase proper starts.
  // written_[c] tells whether some right side has c. While the plain passes
  // run, holders_ and readers_ are dropped and bundles_' arena holds the
  // passes' used columns; they are as before once the passes hand over.
  std::size_t cols_ = 0;
  bundles bundles_;
  lists holders_;
  std::vector<bool> written_;

  // The verdict. count_[r] is the number of columns of the components
  // (m_.held) in which row r's cell is distinguished: those of r's own
  // component, whether stored or not, and those it gained. won_ is true
  // once some count_[r] reached m_.inside; from then on nothing else need
  // hold.
  bool won_ = false;
  std::vector<std::size_t> count_;

  // The cells (after lay-out). cells_ stores cell (r, c) for every column c
  // that some bundle reads or writes, unless it still holds r's own item.
  // A stored cell holds the item_id of its class: c itself when
  // distinguished (no other column's distinguished class), otherwise a
  // class k >= cols_ with r in classes_[k].rows. Every class k >= cols_
  // belongs to one column, and its rows are exactly the rows whose cell
  // there holds k, each once; a class merged away keeps an empty list and
  // is never used again. classes_[c] for c < cols_ is distinguished and
  // its list stays empty. While sweeping, a cell whose plain bit is set is
  // distinguished whatever cells_ holds (see `cell`).
  bool laid_out_ = false;
  std::vector<cell_class> classes_;
  row_cells cells_;

  // Who reads what (after `index`). readers_[c] lists the bundles whose
  // left side has c, sorted by partner column and cut into groups: column
  // c's groups are [groups_[c], groups_[c+1]); group g starts at
  // group_at_[g] in readers_.entries and its partner is group_with_[g];
  // pairs_ maps (c, partner) to the group. long_[d] tells whether bundle d's
  // left side has kLong columns or more, and long_readers_[c] lists the
  // bundles with a long left side that has c (from the start of sweeping,
  // which alone reads it); progress_of_ maps (d, row) to
  // the row's progress along it in progress_, which a row gets at the first
  // visit after its first that shows it d.
  bool indexed_ = false;
  lists readers_;
  std::vector<std::uint32_t> groups_;
  std::vector<std::uint32_t> group_at_;
  std::vector<attr> group_with_;
  flat_map pairs_;
  std::vector<bool> long_;
  lists long_readers_;
  flat_map progress_of_;
  std::vector<progress> progress_;

  // Rows filed by bundle and the classes of their left side (see `file`).
  // filings_ is a table of the project's discipline (hash_table.h): at
  // most half full, each entry reachable from the home of its hash. An entry
  // whose row still holds the classes it was filed under has that signature as
  // hash (and, for a short left side, those classes); an entry whose row moved
  // on matches no row any more and is dropped by `refile`. settled_[d] is the
  // filing of bundle d's rows whose left side is all distinguished (who is
  // kNone while none is): that row's left side is all distinguished. A hint
  // is kNone, or a class the filed row holds there, or a class merged away
  // since; a distinguished hint is always the filed row's class.
  hash_table::open_table<filing> filings_;
  std::vector<filed_row> settled_;

  // Work to do. merges_ are pending merges, done last first; batches_ are
  // a sweep's, taken from the last one (whose rows are not empty) until
  // none is left. The cursor of `next_of_batch` (ahead_set_ while batches
  // are being taken) points at batches_[ahead_at_] and the rows of it still
  // ahead.
  std::vector<pending> merges_;
  std::vector<batch> batches_;
  bool ahead_set_ = false;
  std::size_t ahead_at_ = 0;
  std::uint64_t ahead_rows_ = 0;

  // Rows waiting for a visit, first come first served (a row visited late
  // has seen more of the merges before it, which files it under fewer
  // passing classes): dirty_[next_...] are those rows, each once, and
  // queued_[r] tells whether r is one of them. changed_[r] lists the columns
  // (with kFresh when r gained the cell) where r changed since its last
  // visit, and is empty for a row not queued; fresh_[r] tells that r has had
  // no visit yet, which takes every column it stores. stamp_[d] is the
  // visit that last checked bundle d, visits_ the number of visits.
  std::vector<row> dirty_;
  std::size_t next_ = 0;
  std::vector<std::vector<std::uint32_t>> changed_;
  std::vector<bool> fresh_, queued_;
  std::vector<std::uint32_t> stamp_;
  std::uint32_t visits_ = 0;

  // Sweeping (see `sweep`; may_sweep_ when the tableau is of a size for it,
  // sweep_after_ merges before it starts, sweeping_ once it has). Per
  // column, words_ words of bits for each 64 rows, side by side as a sweep
  // reads them: rows whose cell turned distinguished since the last sweep
  // (news), rows that store a cell (stored), rows whose cell is
  // distinguished (plain), and the news the sweep under way took (taken).
  // plain, news and taken lie within stored, news and taken within plain.
  // touched_[c] lists the words of column c whose news are not zero, each
  // once, and touched_cols_ the columns whose touched_ is not empty. A
  // sweep under way (in_sweep_, paused for its merges) has taken the news
  // of the columns sweep_cols_ (their words in taken_), and applies the
  // bundles sweep_bundles_ from sweep_next_ on. word_seen_ and
  // bundle_seen_ stamp the words and bundles a turn and a sweep met.
  bool may_sweep_ = false;
  bool sweeping_ = false;
  bool in_sweep_ = false;
  std::size_t sweep_after_ = 0;
  std::size_t words_ = 0;
  std::vector<word_bits> bits_;
  std::vector<std::vector<std::uint32_t>> touched_;
  std::vector<attr> touched_cols_;
  std::vector<attr> sweep_cols_;
  std::vector<std::vector<std::uint32_t>> taken_;
  std::vector<std::uint32_t> sweep_bundles_;
  std::size_t sweep_next_ = 0;
  std::vector<std::uint32_t> word_seen_;
  std::vector<std::uint32_t> bundle_seen_;
  std::uint32_t sweeps_ = 0;
  std::uint32_t turn_ = 0;
};

}  // namespace fast_chase

#endif  // LOSSLESS_ENGINE_STATE_H_
