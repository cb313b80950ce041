#include "mvd_chase.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "checks.h"
#include "hash_table.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// A table of row numbers (hash_table.h), kNone in an empty slot.
using row_table = hash_table::open_table<std::uint32_t>;

bool vacant(std::uint32_t slot) {
  return slot == kNone;
}

// One dependency by columns: its left side, and the columns it acts on (the
// right side of a functional dependency; the left and right sides of a
// multivalued one, which a new row takes from the first row of the pair).
struct by_columns {
  std::vector<std::uint32_t> lhs;
  std::vector<std::uint32_t> rhs;
  std::vector<bool> takes;  // per column, for a multivalued dependency
};

by_columns columns_of(const model& m, const dep& d, bool multivalued) {
  by_columns out;
  for (const attr a : m.of(d.lhs)) {
    out.lhs.push_back(index(m.colof[a]));
  }
  for (const attr a : m.of(d.rhs)) {
    out.rhs.push_back(index(m.colof[a]));
  }
  if (multivalued) {
    out.takes.assign(m.order.size(), false);
    for (const std::uint32_t c : out.lhs) {
      out.takes[c] = true;
    }
    for (const std::uint32_t c : out.rhs) {
      out.takes[c] = true;
    }
  }
  return out;
}

// A join dependency by columns: each part's columns, ascending, each once.
struct join_columns {
  std::vector<std::vector<std::uint32_t>> parts;
};

join_columns join_columns_of(const model& m, const join_dep& j) {
  join_columns out;
  for (const slice part : j.parts) {
    std::vector<std::uint32_t>& cols = out.parts.emplace_back();
    for (const attr a : m.of(part)) {
      cols.push_back(index(m.colof[a]));
    }
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  }
  return out;
}

// A choice of one row per part of a join dependency under way: the row the
// choice joins so far (`joined`, kNone in a column no chosen part holds),
// the row chosen for each part, and the columns set, in order, to undo.
struct join_choice {
  join_choice(std::size_t width, std::size_t parts)
      : joined(width, kNone), chosen(parts, kNone) {}

  // Takes row s, of symbols `cells`, for the part of columns `part` if it
  // agrees with every column set: false, and nothing set, if not.
  template <class Cells>
  bool take(const std::vector<std::uint32_t>& part, std::size_t q,
            const Cells& cells, std::size_t s) {
    for (const std::uint32_t c : part) {
      if (joined[c] != kNone && joined[c] != cells[c]) {
        return false;
      }
    }
    for (const std::uint32_t c : part) {
      if (joined[c] == kNone) {
        joined[c] = cells[c];
        trail.push_back(c);
      }
    }
    chosen[q] = static_cast<std::uint32_t>(s);
    return true;
  }

  // Unsets the columns set since the trail was `mark` long.
  void undo(std::size_t mark) {
    for (; trail.size() > mark; trail.pop_back()) {
      joined[trail.back()] = kNone;
    }
  }

  std::vector<std::uint32_t> joined, chosen, trail;
};

// Calls `f(chosen, joined)` for every choice of one row per part of `jd`
// among rows [0, count) (`row(k)` gives row k's symbols, `width` of them)
// that agree on every column two parts share: `chosen` the rows, `joined`
// the row that takes each part's columns from its row. With `last`, only the
// choices that hold row count-1 somewhere, each once: the first part that
// holds it is p, and the parts before p take earlier rows. Stops, false,
// when `f` returns false or once `work` (rows looked at) passes `limit`.
template <class Row, class F>
bool each_join(const join_columns& jd, std::size_t width, std::size_t count,
               bool last, Row&& row, std::size_t& work, std::size_t limit,
               F&& f) {
  const std::size_t k = jd.parts.size();
  if (count == 0 || k == 0) {
    return true;
  }
  join_choice at(width, k);
  const auto take = [&](std::size_t q, std::size_t s) {
    return at.take(jd.parts[q], q, row(s), s);
  };
  const auto go = [&](auto&& self, std::size_t q, std::size_t p) -> bool {
    if (q == k) {
      return f(std::as_const(at.chosen), std::as_const(at.joined));
    }
    if (q == p) {
      return self(self, q + 1, p);
    }
    const std::size_t end = last && q < p ? count - 1 : count;
    for (std::size_t s = 0; s < end; ++s) {
      if (++work > limit) {
        return false;
      }
      const std::size_t mark = at.trail.size();
      if (take(q, s)) {
        if (!self(self, q + 1, p)) {
          return false;
        }
      }
      at.undo(mark);
    }
    return true;
  };
  if (!last) {
    return go(go, 0, k);
  }
  for (std::size_t p = 0; p < k; ++p) {
    take(p, count - 1);
    if (!go(go, 0, p)) {
      return false;
    }
    at.undo(0);
  }
  return true;
}

// The rows a join dependency has seen, filed so that a new row finds the
// choices that join it without a look at every row. When the new row stands
// in part p and parts 0..q-1 are chosen, part q must agree with them, and
// with part p, on the columns it shares with those parts (its key for p):
// the rows filed under those symbols of the key are just the rows that fit,
// in the order they were filed. So the choices come in the order a scan of
// every row in turn finds them (`each_join` with `last`), and the work is the
// rows that fit, not every row at every part.
class join_matcher {
 public:
  explicit join_matcher(const join_columns& jd) : jd_(jd) {
    const std::size_t k = jd.parts.size();
    use_.assign(k * k, 0);
    for (std::size_t p = 0; p < k; ++p) {
      for (std::size_t q = 0; q < k; ++q) {
        if (q != p) {
          use_[p * k + q] = key_of(key_columns(q, p));
        }
      }
    }
    clear();
  }

  // Files no row.
  void clear() {
    filed_ = 0;
    for (key& x : keys_) {
      reset(x.groups);
      x.symbols.clear();
      x.head.clear();
      x.tail.clear();
      x.next.clear();
    }
  }

  // How many keys each row is filed by: the work of a restart.
  [[nodiscard]] std::size_t keys() const { return keys_.size(); }
  [[nodiscard]] std::size_t filed() const { return filed_; }

  // Files the next row, `cells` its symbols, under each key; the cells read
  // and the one written count as work.
  void file(std::span<const std::uint32_t> cells, std::size_t& work) {
    const auto s = static_cast<std::uint32_t>(filed_++);
    for (key& x : keys_) {
      work += 1 + x.cols.size();
      values_.clear();
      for (const std::uint32_t c : x.cols) {
        values_.push_back(cells[c]);
      }
      const std::size_t at = find(x, values_);
      x.next.push_back(kNone);
      if (x.groups[at] == kNone) {
        x.groups.fill(at, static_cast<std::uint32_t>(x.head.size()));
        x.symbols.insert(x.symbols.end(), values_.begin(), values_.end());
        x.head.push_back(s);
        x.tail.push_back(s);
        if (!x.groups.has_room_for_one()) {
          const std::size_t twice = 2 * x.groups.capacity();
          x.groups.rebuild(
              kNone, vacant, [](std::uint32_t) { return true; },
              [&](std::uint32_t g) { return hash_of(x, g); },
              [&](std::size_t) { return twice; });
        }
      } else {
        const std::uint32_t g = x.groups[at];
        x.next[x.tail[g]] = s;
        x.tail[g] = s;
      }
    }
  }

  // Calls `f(chosen, joined)`, as `each_join` with `last` does, for every
  // choice of filed rows (`row(k)` gives filed row k's symbols, `width` of
  // them) that holds the row filed last; `work` counts each look into a key
  // and each row found there. Stops, false, when `f` returns false or once
  // `work` passes `limit`.
  template <class Row, class F>
  bool each_with_last(std::size_t width, Row&& row, std::size_t& work,
                      std::size_t limit, F&& f) {
    const std::size_t k = jd_.parts.size();
    if (filed_ == 0 || k == 0) {
      return true;
    }
    const auto last = static_cast<std::uint32_t>(filed_ - 1);
    join_choice at(width, k);
    std::vector<std::uint32_t> probe;
    // A row found under part q's key agrees with every column set before.
    const auto take = [&](std::size_t q, std::uint32_t s) {
      [[maybe_unused]] const bool agrees = at.take(jd_.parts[q], q, row(s), s);
      LOSSLESS_EXPECT(agrees,
                      "a row found by a join's key agrees where it is set");
    };
    const auto go = [&](auto&& self, std::size_t q, std::size_t p) -> bool {
      if (q == k) {
        return f(std::as_const(at.chosen), std::as_const(at.joined));
      }
      if (q == p) {
        return self(self, q + 1, p);
      }
      if (++work > limit) {
        return false;
      }
      const key& x = keys_[use_[p * k + q]];
      probe.clear();
      for (const std::uint32_t c : x.cols) {
        probe.push_back(at.joined[c]);
      }
      const std::uint32_t g = x.groups[find(x, probe)];
      if (g == kNone) {
        return true;
      }
      // The parts before p take rows filed before the last one, which is
      // filed last under every key.
      for (std::uint32_t r = x.head[g]; r != kNone && (q > p || r != last);
           r = x.next[r]) {
        if (++work > limit) {
          return false;
        }
        const std::size_t mark = at.trail.size();
        take(q, r);
        if (!self(self, q + 1, p)) {
          return false;
        }
        at.undo(mark);
      }
      return true;
    };
    for (std::size_t p = 0; p < k; ++p) {
      take(p, last);
      if (!go(go, 0, p)) {
        return false;
      }
      at.undo(0);
    }
    return true;
  }

 private:
  // The rows filed by the symbols they hold in `cols`: a group per distinct
  // list of them (its symbols at g * cols.size() in `symbols`), a group's
  // rows chained in the order filed, from its head to its tail.
  struct key {
    std::vector<std::uint32_t> cols;
    row_table groups;
    std::vector<std::uint32_t> symbols;
    std::vector<std::uint32_t> head, tail;  // per group: its first, last row
    std::vector<std::uint32_t> next;        // per row: the next of its group
  };

  // The columns part q shares with parts 0..q-1 and with part p.
  [[nodiscard]] std::vector<std::uint32_t> key_columns(std::size_t q,
                                                       std::size_t p) const {
    std::vector<std::uint32_t> out;
    for (const std::uint32_t c : jd_.parts[q]) {
      bool shared =
          std::binary_search(jd_.parts[p].begin(), jd_.parts[p].end(), c);
      for (std::size_t r = 0; r < q && !shared; ++r) {
        shared =
            std::binary_search(jd_.parts[r].begin(), jd_.parts[r].end(), c);
      }
      if (shared) {
        out.push_back(c);
      }
    }
    return out;
  }

  // The place of the key on `cols` in `keys_`, made if it is new.
  std::size_t key_of(std::vector<std::uint32_t> cols) {
    for (std::size_t x = 0; x < keys_.size(); ++x) {
      if (keys_[x].cols == cols) {
        return x;
      }
    }
    keys_.push_back({std::move(cols), {}, {}, {}, {}, {}});
    return keys_.size() - 1;
  }

  static void reset(row_table& t) {
    t.rebuild(
        kNone, vacant, [](std::uint32_t) { return false; },
        [](std::uint32_t) { return std::uint64_t{0}; },
        [](std::size_t) { return hash_table::size_for(1); });
  }

  [[nodiscard]] static std::span<const std::uint32_t> symbols_of(
      const key& x, std::uint32_t g) {
    return std::span<const std::uint32_t>(x.symbols).subspan(
        std::size_t{g} * x.cols.size(), x.cols.size());
  }

  [[nodiscard]] static std::uint64_t hash_of(const key& x, std::uint32_t g) {
    return hash_table::list_hash(symbols_of(x, g));
  }

  // The slot of the group of `values` under key x, or the empty slot where
  // it goes.
  [[nodiscard]] static std::size_t find(
      const key& x, const std::vector<std::uint32_t>& values) {
    return x.groups.find(
        hash_table::list_hash(std::span<const std::uint32_t>(values)),
        [&](std::uint32_t g) {
          if (g == kNone) {
            return true;
          }
          const auto there = symbols_of(x, g);
          return std::equal(there.begin(), there.end(), values.begin());
        });
  }

  join_columns jd_;
  std::vector<std::size_t> use_;  // use_[p * k + q]: part q's key for p
  std::vector<key> keys_;
  std::size_t filed_ = 0;
  std::vector<std::uint32_t> values_;  // a row's symbols on a key, filing
};

// The order in which the chase visits its rows (see the class).
enum class chase_order : std::uint8_t { made, cheapest };

// With --explain, the share of the work the chase in order may take before
// the chase starts again cheapest first.
constexpr std::size_t kInOrderShare = 8;

// The share of the work the chase of what is distinguished may take, for
// the verdict alone, before the chase of every symbol.
constexpr std::size_t kDistinguishedShare = 8;

// The most words the rows of the chase of what is distinguished may take
// (32 MiB): past them it stops undecided.
constexpr std::size_t kDistinguishedWords = std::size_t{1} << 22;

// The cells past which the tableau's room is taken whole (chase::grow), and
// the most it is taken for: the default budget's cells.
constexpr std::size_t kGrownCells = std::size_t{1} << 22;
constexpr std::size_t kReservedCells = std::size_t{1} << 26;

// How many rows of its shape a new row is weighed against (chase::held).
constexpr std::size_t kShapeLooks = 64;

// A fold is kept when it drops at least one row in this many.
constexpr std::size_t kFoldDrops = 4;

// How many symbols a fold tries for each symbol it may fold (chase::fold).
constexpr std::size_t kFoldTries = 8;

// The columns whose symbols no dependency reads: on no left side of a
// dependency that matters and in at most one part of a join dependency. A
// functional dependency matters when it writes a column of the components or
// a column some dependency that matters reads; one that does not only ever
// merges symbols no rule looks at. Outside the components, what the chase
// merges or copies in such a column decides nothing, and every cell can hold
// the column's distinguished symbol. In a component's column that no
// functional dependency writes either, only whether a cell is distinguished
// counts: every other cell can hold one symbol, row 1's own (the chase of
// that tableau makes the same rows, but for the symbols there, and wins when
// the first does).
std::vector<std::uint32_t> blank_columns(const model& m) {
  std::vector<bool> read(m.order.size(), false);
  for (const dep& d : m.mvds) {
    for (const attr a : m.of(d.lhs)) {
      read[index(m.colof[a])] = true;
    }
  }
  for (const join_dep& j : m.joins) {
    if (!full_join(m, j)) {
      continue;
    }
    std::vector<std::size_t> parts(m.order.size(), 0);
    for (const std::vector<std::uint32_t>& part : join_columns_of(m, j).parts) {
      for (const std::uint32_t c : part) {
        read[c] = read[c] || ++parts[c] > 1;
      }
    }
  }
  // The functional dependencies that matter, until no more do.
  std::vector<bool> matters(m.deps.size(), false);
  for (bool more = true; more;) {
    more = false;
    for (std::size_t f = 0; f < m.deps.size(); ++f) {
      const dep& d = m.deps[f];
      if (matters[f]) {
        continue;
      }
      for (const attr a : m.of(d.rhs)) {
        const std::size_t c = index(m.colof[a]);
        matters[f] = matters[f] || c < m.inside || read[c];
      }
      if (matters[f]) {
        more = true;
        for (const attr a : m.of(d.lhs)) {
          read[index(m.colof[a])] = true;
        }
      }
    }
  }
  for (std::size_t f = 0; f < m.deps.size(); ++f) {
    for (const attr a : m.of(m.deps[f].rhs)) {
      const std::size_t c = index(m.colof[a]);
      read[c] = read[c] || (matters[f] && c < m.inside);
    }
  }
  std::vector<std::uint32_t> out;
  for (std::uint32_t c = 0; c < read.size(); ++c) {
    if (!read[c]) {
      out.push_back(c);
    }
  }
  return out;
}

// The chase's whole state. Invariants, between two visits:
// - every cell holds the root of its symbol's class (rows are canonical), and
//   no two rows are equal; `rows_` holds each row's number once;
// - the rows visited, `order_` (in the order visited), are filed in `fds_`
//   (a row per left side, and every visited row agrees with it on the right
//   side) and in `mvds_` (by left side, the rows of its distinct heads and
//   tails), and for every pair of them that a multivalued dependency applies
//   to, its row is in the tableau; so is the joined row of every choice of
//   them a join dependency joins.
// So when every row is visited, the tableau satisfies every dependency, in
// whatever order the rows were visited.
//
// In order (`chase_order::made`) the rows are visited as they were made,
// which --explain shows. Cheapest first (`chase_order::cheapest`) visits the
// unvisited row distinguished in most of the components' columns first, so a
// row that wins comes after few steps, and, with `blank`, gives the cells of a
// column that no dependency reads one or two symbols (`blank_columns`): rows
// that differ only there are one row. That tableau decides the verdict, but
// it is not the tableau to show.
class chase {
 public:
  chase(const model& m, mvd_budget budget, mvd_record* record,
        chase_order order, bool blank)
      : m_(m), budget_(budget), record_(record), order_kind_(order) {
    next_label_ = static_cast<std::uint32_t>(m.comps.size()) + 1;
    width_ = m.order.size();
    inside_ = m.inside;
    pending_.resize(inside_ + 1);
    if (blank) {
      blank_ = blank_columns(m);
      folding_ = budget.fold_from != 0;
      fold_at_ = budget.fold_from;
      std::vector<bool> is_blank(width_, false);
      for (const std::uint32_t c : blank_) {
        is_blank[c] = true;
        if (c < inside_) {
          dim_.push_back(c);
        }
      }
      for (std::uint32_t c = 0; c < width_; ++c) {
        if (!is_blank[c]) {
          kept_.push_back(c);
        }
      }
      dominating_ = !dim_.empty();
      dim_words_ = (dim_.size() + 63) / 64;
    }
    for (const dep& d : m.deps) {
      fds_.push_back({columns_of(m, d, false), {}});
    }
    for (const dep& d : m.mvds) {
      mvd_entry e{columns_of(m, d, true), {}, {}, {}, {}, {}, {}, {}};
      for (std::uint32_t c = 0; c < width_; ++c) {
        const bool in_lhs = std::find(e.cols.lhs.begin(), e.cols.lhs.end(),
                                      c) != e.cols.lhs.end();
        if (e.cols.takes[c] || in_lhs) {
          e.head.push_back(c);
        }
        if (!e.cols.takes[c] || in_lhs) {
          e.tail.push_back(c);
        }
      }
      mvds_.push_back(std::move(e));
    }
    for (std::size_t j = 0; j < m.joins.size(); ++j) {
      if (full_join(m, m.joins[j])) {
        joins_.push_back({j, join_matcher(join_columns_of(m, m.joins[j]))});
      }
    }
  }

  mvd_chased run() {
    const std::size_t count = m_.rows.size();
    // Symbol c is column c's distinguished one; row k's own symbol of column
    // c is width * (k + 1) + c. The root of a class is its least symbol, so
    // a class holding a distinguished symbol has it as its root.
    if (count == 0) {
      return {mvd_verdict::lossy, 0, 0};
    }
    if (count > budget_.rows || width_ * (count + 1) > budget_.cells) {
      return {mvd_verdict::over_budget, count, 0};
    }
    parent_.resize(width_ * (count + 1));
    for (std::size_t s = 0; s < parent_.size(); ++s) {
      parent_[s] = static_cast<std::uint32_t>(s);
    }
    reset(rows_, count);
    forget_shapes(count);
    std::vector<std::uint32_t> cells(width_);
    for (std::size_t k = 0; k < count; ++k) {
      for (std::size_t c = 0; c < width_; ++c) {
        cells[c] = static_cast<std::uint32_t>(width_ * (k + 1) + c);
      }
      for (const attr a : m_.of(m_.comps[m_.rows[k]].set)) {
        cells[index(m_.colof[a])] = index(m_.colof[a]);
      }
      for (const std::uint32_t c : blank_) {
        cells[c] = c < inside_ && cells[c] != c
                       ? static_cast<std::uint32_t>(width_ + c)
                       : c;
      }
      add(cells, m_.rows[k] + 1);
    }
    restart();
    if (order_kind_ == chase_order::cheapest) {
      settle();
    }
    while (verdict_ == mvd_verdict::lossy) {
      if (folding_ && size() >= fold_at_) {
        fold();
        continue;
      }
      between_visits();
      const std::uint32_t r = next_row();
      if (r == kNone) {
        break;
      }
      order_.push_back(r);
      visited_ = order_.size();
      visit(r);
    }
    if (LOSSLESS_CHECKING != 0 && verdict_ == mvd_verdict::lossy) {
      satisfied();
    }
    // A rewrite cut short by the budget leaves fewer rows than the chase had.
    const mvd_chased out{
        verdict_,
        verdict_ == mvd_verdict::over_budget ? std::max(most_, size()) : size(),
        merges_, work_};
    if (record_ != nullptr) {
      // The chase ends here: its rows go to the record, not a copy of them.
      record_->labels = std::move(label_);
      record_->cells = std::move(cells_);
      record_->winner = winner_;
    }
    return out;
  }

 private:
  struct join_entry {
    std::size_t at;      // in `model::joins`
    join_matcher match;  // the visited rows, filed by its parts' keys
  };

  struct fd_entry {
    by_columns cols;
    row_table first;  // the first visited row of each left side
  };
  // The visited rows that agree on a multivalued dependency's left side
  // X ->> Y: one row for each distinct head (its cells on X and Y) and one
  // for each distinct tail (on X and the other columns). Every head with
  // every tail is a row of the tableau.
  struct group {
    std::vector<std::uint32_t> heads, tails;
  };
  struct mvd_entry {
    by_columns cols;
    std::vector<std::uint32_t> head, tail;  // the columns of each, X in both
    row_table groups;  // each left side's group, by its first row's cells
    std::vector<std::uint32_t> first;  // per group: its first row
    std::vector<group> all;
    row_table heads, tails;  // the visited rows of distinct heads, tails
  };

  [[nodiscard]] std::size_t size() const { return cells_.size() / width_; }

  [[nodiscard]] std::span<const std::uint32_t> row(std::uint32_t r) const {
    return {cells_.data() + r * width_, width_};
  }

  std::uint32_t root(std::uint32_t s) {
    while (parent_[s] != s) {
      parent_[s] = parent_[parent_[s]];
      s = parent_[s];
    }
    return s;
  }

  [[nodiscard]] std::uint64_t hash_on(
      std::uint32_t r, const std::vector<std::uint32_t>& cols) const {
    std::uint64_t h = cols.size();
    for (const std::uint32_t c : cols) {
      h = hash_table::list_step(h, cells_[r * width_ + c]);
    }
    return hash_table::list_done(h);
  }

  [[nodiscard]] bool agree(std::uint32_t a, std::uint32_t b,
                           const std::vector<std::uint32_t>& cols) const {
    for (const std::uint32_t c : cols) {
      if (cells_[a * width_ + c] != cells_[b * width_ + c]) {
        return false;
      }
    }
    return true;
  }

  [[nodiscard]] bool won(std::span<const std::uint32_t> cells) const {
    for (std::size_t c = 0; c < inside_; ++c) {
      if (cells[c] != c) {
        return false;
      }
    }
    return true;
  }

  // Empties `t` with room for `count` keys.
  static void reset(row_table& t, std::size_t count) {
    t.rebuild(
        kNone, vacant, [](std::uint32_t) { return false; },
        [](std::uint32_t) { return std::uint64_t{0}; },
        [&](std::size_t) { return hash_table::size_for(count + 1); });
  }

  // Makes room in `t` for one key more; `hash(r)` is row r's key's hash.
  template <class Hash>
  static void room(row_table& t, Hash&& hash) {
    if (t.has_room_for_one()) {
      return;
    }
    const std::size_t twice = 2 * t.capacity();
    t.rebuild(
        kNone, vacant, [](std::uint32_t) { return true; }, hash,
        [&](std::size_t) { return twice; });
  }

  // Room for one more row. Past kGrownCells the rows' room is taken up to the
  // budget's cells at once: only the pages written are ever in memory, where
  // a vector that doubles would hold the tableau twice while it moves it
  // (the peak of a large tableau was half as much again as its cells).
  void grow() {
    const std::size_t want = cells_.size() + width_;
    if (want > cells_.capacity() && want > kGrownCells &&
        budget_.cells <= kReservedCells) {
      cells_.reserve(std::max(want, budget_.cells));
    }
  }

  // Adds the row `cells` unless the tableau holds it; sets the verdict when
  // it wins or the budget is spent.
  // A new row gets `label` as its number, or the next one.
  bool add(std::span<const std::uint32_t> cells, std::uint32_t label = kNone) {
    if (!spend(width_)) {
      return false;
    }
    const std::uint64_t h = hash_of(cells);
    const std::size_t at = rows_.find(h, [&](std::uint32_t r) {
      return r == kNone ||
             std::equal(
                 cells.begin(), cells.end(),
                 cells_.begin() + static_cast<std::ptrdiff_t>(r * width_));
    });
    if (rows_[at] != kNone) {
      return false;
    }
    std::size_t shape = 0;
    if (dominating_) {
      shape = shapes_.find(hash_kept(cells), [&](std::uint32_t k) {
        return k == kNone || same_shape(k, cells);
      });
      mark(cells);
      if (held(shapes_[shape])) {
        return false;
      }
    }
    if (size() + 1 > budget_.rows || cells_.size() + width_ > budget_.cells) {
      verdict_ = mvd_verdict::over_budget;
      return false;
    }
    label_.push_back(label == kNone ? next_label_++ : label);
    const auto r = static_cast<std::uint32_t>(size());
    most_ = std::max(most_, std::size_t{r} + 1);
    grow();
    cells_.insert(cells_.end(), cells.begin(), cells.end());
    rows_.fill(at, r);
    dead_.push_back(false);
    if (dominating_) {
      file_shape(shape, r);
    }
    if (won(cells) && winner_ == 0) {
      verdict_ = mvd_verdict::lossless;
      winner_ = label_.back();
    }
    room(rows_, [&](std::uint32_t k) { return hash_of(row(k)); });
    if (order_kind_ == chase_order::cheapest && r >= m_.rows.size()) {
      const std::size_t score = distinguished(cells);
      pending_[score].rows.push_back(r);
      best_ = std::max(best_, score);
    }
    return true;
  }

  // Rows that agree on every column some dependency reads (`kept_`) and
  // differ only in columns no dependency reads (`dim_`, the components'
  // ones of `blank_`, where a cell is distinguished or not) make the same
  // rows of every other column: no rule looks at the columns that tell them
  // apart, nor writes there. Of two such rows, the one distinguished
  // wherever the other is holds it: every row the chase makes with the
  // other, it makes with the first as well, distinguished in as many of
  // those columns or more. So the held row is dropped (`dead_`), and not
  // visited, for the verdict and for a tableau that satisfies the
  // dependencies alike: the rows left hold a row for each one the full
  // chase has, on the kept columns the same and distinguished at least
  // where it is.
  [[nodiscard]] std::uint64_t hash_kept(
      std::span<const std::uint32_t> cells) const {
    std::uint64_t h = kept_.size();
    for (const std::uint32_t c : kept_) {
      h = hash_table::list_step(h, cells[c]);
    }
    return hash_table::list_done(h);
  }

  [[nodiscard]] bool same_shape(std::uint32_t k,
                                std::span<const std::uint32_t> cells) const {
    const auto other = row(k);
    return std::all_of(kept_.begin(), kept_.end(),
                       [&](std::uint32_t c) { return other[c] == cells[c]; });
  }

  // The columns of `dim_` in which `cells` is distinguished, a bit each,
  // into `marks_` (dim_words_ words).
  void mark(std::span<const std::uint32_t> cells) {
    marks_.assign(dim_words_, 0);
    for (std::size_t k = 0; k < dim_.size(); ++k) {
      if (cells[dim_[k]] == dim_[k]) {
        marks_[k / 64] |= std::uint64_t{1} << (k % 64);
      }
    }
  }

  // Whether row k is distinguished in every column of `dim_` that the row of
  // `bits` is.
  bool holds(std::uint32_t k, const std::uint64_t* bits) {
    work_ += dim_words_;
    const std::uint64_t* own = dims_.data() + std::size_t{k} * dim_words_;
    for (std::size_t w = 0; w < dim_words_; ++w) {
      if ((bits[w] & ~own[w]) != 0) {
        return false;
      }
    }
    return true;
  }

  // Whether a row of the shape whose first row is `head` holds the row being
  // added (its `mark` in `marks_`), among the first kShapeLooks live ones
  // (the newest after the first), taking the dropped ones out of the list on
  // the way.
  bool held(std::uint32_t head) {
    std::size_t looks = 0;
    for (std::uint32_t k = head, before = kNone;
         k != kNone && looks < kShapeLooks; k = same_[k]) {
      if (dead_[k] && before != kNone) {
        same_[before] = same_[k];
        continue;
      }
      ++looks;
      if (!dead_[k] && holds(k, marks_.data())) {
        return true;
      }
      before = k;
    }
    return false;
  }

  // Files new row r with the rows of its shape (slot `at` of `shapes_`),
  // dropping those it holds among the first kShapeLooks.
  void file_shape(std::size_t at, std::uint32_t r) {
    same_.push_back(kNone);
    dims_.insert(dims_.end(), marks_.begin(), marks_.end());
    const std::uint32_t head = shapes_[at];
    if (head == kNone) {
      shapes_.fill(at, r);
      room(shapes_, [&](std::uint32_t k) { return hash_kept(row(k)); });
      return;
    }
    std::size_t looks = 0;
    for (std::uint32_t k = head; k != kNone && looks < kShapeLooks;
         k = same_[k]) {
      if (!dead_[k]) {
        ++looks;
        dead_[k] = holds(r, dims_.data() + std::size_t{k} * dim_words_);
      }
    }
    same_[r] = same_[head];
    same_[head] = r;
  }

  // Empties the table of shapes, for a tableau of `count` rows.
  void forget_shapes(std::size_t count) {
    dead_.clear();
    same_.clear();
    dims_.clear();
    if (dominating_) {
      reset(shapes_, count);
    }
  }

  // Counts `units` of work (cells read or written); false, with the verdict
  // set, once the work passes its budget. Every step of the chase counts
  // what it does, so the chase stops soon after the budget runs out.
  bool spend(std::size_t units) {
    work_ += units;
    if (work_ > budget_.work) {
      verdict_ = mvd_verdict::over_budget;
      return false;
    }
    return verdict_ != mvd_verdict::over_budget;
  }

  // Counts `units` of work to be done in one go, unless they would pass the
  // budget: then the chase stops first, the budget spent.
  bool afford(std::size_t units) {
    if (work_ + units > budget_.work) {
      work_ = std::max(work_, budget_.work + 1);
      verdict_ = mvd_verdict::over_budget;
      return false;
    }
    work_ += units;
    return verdict_ != mvd_verdict::over_budget;
  }

  // Whether the work has passed its budget, which stops the chase.
  [[nodiscard]] bool over() {
    if (work_ > budget_.work) {
      verdict_ = mvd_verdict::over_budget;
    }
    return verdict_ == mvd_verdict::over_budget;
  }

  // How many of the components' columns `cells` holds distinguished.
  [[nodiscard]] std::size_t distinguished(
      std::span<const std::uint32_t> cells) const {
    std::size_t n = 0;
    for (std::size_t c = 0; c < inside_; ++c) {
      n += cells[c] == c ? std::size_t{1} : std::size_t{0};
    }
    return n;
  }

  // The row to visit next: the next one made, or, after the first rows (the
  // components' rows, which bring the distinguished symbols, when no merge
  // has made two of them one), the unvisited row distinguished in most
  // columns, the one made first among those.
  // A row another one holds (`dead_`) is passed over; kNone when every row
  // is visited.
  std::uint32_t next_row() {
    if (order_kind_ == chase_order::made) {
      return visited_ < size() ? static_cast<std::uint32_t>(visited_) : kNone;
    }
    while (cursor_ < m_.rows.size() && cursor_ < size()) {
      const auto r = static_cast<std::uint32_t>(cursor_++);
      if (!dead_[r]) {
        return r;
      }
    }
    for (;;) {
      while (best_ > 0 && pending_[best_].empty()) {
        --best_;
      }
      queue& q = pending_[best_];
      if (q.empty()) {
        return kNone;
      }
      const std::uint32_t r = q.rows[q.head++];
      if (q.head == q.rows.size()) {
        q.rows.clear();
        q.head = 0;
      }
      if (!dead_[r]) {
        return r;
      }
    }
  }

  // Counts a step, and says whether to keep it.
  bool keeping() {
    if (record_ == nullptr) {
      return false;
    }
    ++record_->taken;
    const std::size_t kept = record_->steps.size();
    return kept < record_->most && (kept + 1) * width_ <= record_->most_cells;
  }

  // Files no row as visited: the tables of left sides start empty.
  void restart() {
    visited_ = 0;
    cursor_ = 0;
    order_.clear();
    // The tables start small and grow as rows are filed: a restart costs
    // what it files, not the tableau's size for every dependency.
    work_ += fds_.size() + 3 * mvds_.size();
    for (join_entry& e : joins_) {
      work_ += e.match.keys();
      e.match.clear();
    }
    for (fd_entry& e : fds_) {
      reset(e.first, 0);
    }
    for (mvd_entry& e : mvds_) {
      reset(e.groups, 0);
      reset(e.heads, 0);
      reset(e.tails, 0);
      e.first.clear();
      e.all.clear();
    }
  }

  // Rewrites every row in the roots of its symbols after a merge, keeps each
  // distinct row once (the first), and visits them all again. Every row is
  // rewritten even once one wins, so that the tableau where the chase stops
  // is whole.
  void rewrite() {
    std::vector<std::uint32_t> old;
    old.swap(cells_);
    std::vector<std::uint32_t> labels;
    labels.swap(label_);
    reset(rows_, labels.size());
    std::vector<bool> dead;
    dead.swap(dead_);
    forget_shapes(labels.size());
    for (queue& q : pending_) {
      q = {};
    }
    best_ = 0;
    std::vector<std::uint32_t> cells(width_);
    // Past the budget the rest is not rewritten: the chase stops undecided.
    for (std::size_t k = 0;
         k < labels.size() && verdict_ != mvd_verdict::over_budget; ++k) {
      if (dead[k]) {
        continue;  // held by a row that stays, whatever the merge
      }
      for (std::size_t c = 0; c < width_; ++c) {
        cells[c] = root(old[k * width_ + c]);
      }
      add(cells, labels[k]);
    }
    restart();
    if (LOSSLESS_CHECKING != 0) {
      canonical();
    }
  }

  // A cell's share of a row's sum hash (`fold`): every symbol scattered
  // over 64 bits, so that a row's hash with one cell changed is its hash
  // less the old share and plus the new one.
  static std::uint64_t share(std::uint32_t s) {
    return hash_table::list_done((s + 1) * hash_table::kGolden);
  }

  // Drops the rows a fold of the tableau onto its other rows does without
  // (verdict only). A symbol x of column c other than c is folded onto a
  // symbol y of column c when every row that holds x, with y in its place,
  // is a row of the tableau too. Mapping x to y then maps the tableau onto
  // its rows without x, every other symbol fixed (the distinguished ones
  // too): the two tableaux map into each other, so every relation that
  // satisfies the dependencies and holds an image of one holds an image of
  // the other, and the chase of either wins just when the chase of the other
  // does. Symbols are folded one after the other, each checked on the whole
  // tableau and onto a symbol not folded before it: a row without the
  // symbols folded before keeps its image without them, so each fold holds
  // on what the ones before it left. A folded symbol is in no row any more,
  // so the chase never makes its rows again. The rows left are visited
  // again.
  void fold() {
    const std::size_t count = size();
    fold_at_ = 2 * count;
    // A fold reads the tableau a few times over.
    if (!afford(4 * cells_.size())) {
      return;
    }
    const fold_index ix = index_rows();
    folded_.assign(parent_.size(), false);
    for (std::uint32_t c = 0; c < width_ && afford(2 * count); ++c) {
      fold_column(ix, c);
    }
    if (over()) {
      return;
    }
    std::vector<bool> gone(count, false);
    std::size_t left = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
      for (const std::uint32_t x : row(r)) {
        gone[r] = gone[r] || folded_[x];
      }
      left += gone[r] ? std::size_t{0} : std::size_t{1};
    }
    // Visiting the rows left again costs the chase its place: a fold that
    // drops few rows is not worth it.
    if (left > count - count / kFoldDrops) {
      return;
    }
    for (std::uint32_t r = 0; r < count; ++r) {
      gone[r] = gone[r] || dead_[r];
    }
    keep_only(gone, left);
  }

  // The rows by the sum of their cells' shares, and the rows that hold each
  // symbol, a symbol's rows together (`holders` from `start[s]`).
  struct fold_index {
    std::vector<std::uint64_t> sums;
    row_table by_sum;
    std::vector<std::uint32_t> start;
    std::vector<std::uint32_t> holders;
  };

  fold_index index_rows() const {
    const std::size_t count = size();
    fold_index ix;
    ix.sums.assign(count, 0);
    reset(ix.by_sum, count);
    for (std::uint32_t r = 0; r < count; ++r) {
      for (const std::uint32_t s : row(r)) {
        ix.sums[r] += share(s);
      }
      ix.by_sum.fill(ix.by_sum.find(ix.sums[r],
                                    [](std::uint32_t k) { return k == kNone; }),
                     r);
    }
    ix.start.assign(parent_.size() + 1, 0);
    for (const std::uint32_t s : cells_) {
      ++ix.start[s + 1];
    }
    for (std::size_t s = 0; s + 1 < ix.start.size(); ++s) {
      ix.start[s + 1] += ix.start[s];
    }
    ix.holders.resize(cells_.size());
    std::vector<std::uint32_t> at(ix.start.begin(), ix.start.end() - 1);
    for (std::uint32_t r = 0; r < count; ++r) {
      for (const std::uint32_t s : row(r)) {
        ix.holders[at[s]++] = r;
      }
    }
    return ix;
  }

  // Whether row r with y in place of its symbol x of column c is a row.
  bool has_image(const fold_index& ix, std::uint32_t r, std::uint32_t c,
                 std::uint32_t x, std::uint32_t y) {
    const auto cells = row(r);
    work_ += width_;
    const std::size_t at =
        ix.by_sum.find(ix.sums[r] - share(x) + share(y), [&](std::uint32_t k) {
          if (k == kNone) {
            return true;
          }
          const auto other = row(k);
          for (std::uint32_t d = 0; d < width_; ++d) {
            if (other[d] != (d == c ? y : cells[d])) {
              return false;
            }
          }
          return true;
        });
    return ix.by_sum[at] != kNone;
  }

  // Marks in `folded_` the symbols of column c that fold: for each, the
  // symbols its first row's fellows (the rows that agree with it everywhere
  // but in c, chained by the hash of the row with c in place of its cell)
  // hold in c, c first, up to kFoldTries of them, each tried on every row.
  void fold_column(const fold_index& ix, std::uint32_t c) {
    const std::size_t count = size();
    keys_.resize(count);
    next_.resize(count);
    reset(groups_, count);
    const auto find = [&](std::uint32_t r) {
      return groups_.find(keys_[r], [&](std::uint32_t k) {
        return k == kNone || keys_[k] == keys_[r];
      });
    };
    for (std::uint32_t r = 0; r < count; ++r) {
      keys_[r] = ix.sums[r] - share(cells_[r * width_ + c]) + share(c);
      const std::size_t at = find(r);
      next_[r] = kNone;
      if (groups_[at] == kNone) {
        groups_.fill(at, r);
      } else {
        next_[r] = next_[groups_[at]];
        next_[groups_[at]] = r;
      }
    }
    for (std::uint32_t r = 0; r < count && !over(); ++r) {
      const std::uint32_t x = cells_[r * width_ + c];
      if (x == c || ix.holders[ix.start[x]] != r) {
        continue;  // distinguished, or not x's first row
      }
      tries_.clear();
      for (std::uint32_t k = groups_[find(r)];
           k != kNone && tries_.size() < kFoldTries; k = next_[k]) {
        const std::uint32_t y = cells_[k * width_ + c];
        if (y != x && !folded_[y]) {
          tries_.push_back(y);
        }
      }
      std::stable_partition(tries_.begin(), tries_.end(),
                            [&](std::uint32_t y) { return y == c; });
      for (const std::uint32_t y : tries_) {
        std::uint32_t h = ix.start[x];
        while (h < ix.start[x + 1] && !over() &&
               has_image(ix, ix.holders[h], c, x, y)) {
          ++h;
        }
        if (h == ix.start[x + 1]) {
          folded_[x] = true;
          break;
        }
      }
    }
  }

  // Keeps the `left` rows not `gone`, in their order, and visits them again.
  void keep_only(const std::vector<bool>& gone, std::size_t left) {
    const std::size_t count = size();
    std::vector<std::uint32_t> old;
    old.swap(cells_);
    std::vector<std::uint32_t> labels;
    labels.swap(label_);
    reset(rows_, left);
    forget_shapes(left);
    for (queue& q : pending_) {
      q = {};
    }
    best_ = 0;
    for (std::uint32_t r = 0; r < count; ++r) {
      if (!gone[r]) {
        add({old.data() + r * width_, width_}, labels[r]);
      }
    }
    restart();
  }

  // The invariants that hold between two visits (see the class), the part
  // that costs nothing per visit: each row once in `rows_`, only visited
  // rows filed.
  void between_visits() const {
    LOSSLESS_EXPECT(rows_.used() == size(), "every row once in rows_");
    LOSSLESS_EXPECT(visited_ <= size(), "no more rows visited than there are");
    for (const fd_entry& e : fds_) {
      LOSSLESS_EXPECT(e.first.used() <= visited_,
                      "only visited rows filed by a functional dependency");
    }
    for (const mvd_entry& e : mvds_) {
      LOSSLESS_EXPECT(
          e.first.size() == e.all.size() && e.groups.used() == e.first.size() &&
              e.heads.used() <= visited_ && e.tails.used() <= visited_,
          "only visited rows filed by a multivalued dependency");
    }
  }

  // After a rewrite, every cell holds the root of its symbol's class and no
  // two rows are equal: what a visit takes for granted. It costs what the
  // rewrite did.
  void canonical() const {
#if LOSSLESS_CHECKING
    for (const std::uint32_t s : cells_) {
      LOSSLESS_EXPECT(parent_[s] == s, "every cell holds its class's root");
    }
    LOSSLESS_EXPECT(rows_.used() == size(), "no two rows equal");
#endif
  }

  // Every row visited and no verdict: every functional dependency holds, as
  // each row agrees on the right side with the first row filed for its left
  // side. A row held by another (`dead_`) is not visited: the row that
  // holds it answers for it. It costs a visit of every row.
  void satisfied() {
#if LOSSLESS_CHECKING
    for (fd_entry& e : fds_) {
      for (std::uint32_t r = 0; r < size(); ++r) {
        if (dead_[r]) {
          continue;
        }
        const std::uint32_t s =
            e.first[e.first.find(hash_on(r, e.cols.lhs), [&](auto k) {
              return k == kNone || agree(k, r, e.cols.lhs);
            })];
        LOSSLESS_EXPECT(s != kNone && agree(s, r, e.cols.rhs),
                        "a chased tableau that satisfies every functional "
                        "dependency");
      }
    }
#endif
  }

  // The functional dependencies alone to their fixpoint, a pass over every
  // row at a time, rewriting the rows after a pass that merged, and then no
  // row visited: what the rows the multivalued dependencies make of them
  // would be made again after each merge (cheapest first only).
  void settle() {
    for (bool merged = true; merged && verdict_ == mvd_verdict::lossy;) {
      restart();
      merged = false;
      for (std::uint32_t r = 0; r < size() && verdict_ == mvd_verdict::lossy;
           ++r) {
        merged = merge_fds(r) || merged;
      }
      if (merged) {
        rewrite();
      }
    }
    restart();
  }

  void visit(std::uint32_t r) {
    if (merge_fds(r)) {
      rewrite();
      if (order_kind_ == chase_order::cheapest) {
        settle();
      }
      return;
    }
    if (verdict_ != mvd_verdict::lossy) {
      return;
    }
    for (std::size_t d = 0; d < mvds_.size(); ++d) {
      if (!pair_up(d, r)) {
        return;
      }
    }
    for (join_entry& e : joins_) {
      if (!join_up(e)) {
        return;
      }
    }
  }

  // Files row r by every functional dependency's left side, merging its
  // right side's symbols with the first row's there; whether any merged.
  bool merge_fds(std::uint32_t r) {
    bool merged = false;
    for (std::size_t d = 0; d < fds_.size(); ++d) {
      fd_entry& e = fds_[d];
      if (!spend(e.cols.lhs.size() + e.cols.rhs.size())) {
        return merged;
      }
      const std::size_t at = e.first.find(hash_on(r, e.cols.lhs), [&](auto s) {
        return s == kNone || agree(s, r, e.cols.lhs);
      });
      const std::uint32_t s = e.first[at];
      if (s == kNone) {
        e.first.fill(at, r);
        room(e.first, [&](std::uint32_t k) { return hash_on(k, e.cols.lhs); });
        continue;
      }
      for (const std::uint32_t c : e.cols.rhs) {
        const std::uint32_t a = root(cells_[r * width_ + c]);
        const std::uint32_t b = root(cells_[s * width_ + c]);
        if (a != b) {
          parent_[std::max(a, b)] = std::min(a, b);
          if (keeping()) {
            mvd_step step;
            step.dep = d;
            step.i = label_[s];
            step.j = label_[r];
            step.from = std::max(a, b);
            step.to = std::min(a, b);
            step.col = column{c};
            record_->steps.push_back(std::move(step));
          }
          merged = true;
          ++merges_;
        }
      }
    }
    return merged;
  }

  // The row visited last with the visited rows before it, for join
  // dependency `e`: every choice of rows that holds it and that it joins adds
  // its joined row. False once the chase has its verdict.
  bool join_up(join_entry& e) {
    LOSSLESS_EXPECT(e.match.filed() + 1 == visited_,
                    "the rows visited before the last one filed by the join");
    e.match.file(row(order_[visited_ - 1]), work_);
    std::vector<std::uint32_t> made;
    // The rows looked at count as work too, a row's columns each: the limit
    // stops the join where the work's budget would.
    const std::size_t before = join_work_;
    const std::size_t left = (budget_.work - std::min(budget_.work, work_)) /
                             std::max(width_, std::size_t{1});
    const bool done = e.match.each_with_last(
        width_, [&](std::size_t k) { return row(order_[k]); }, join_work_,
        std::min(budget_.joins, before + left),
        [&](const std::vector<std::uint32_t>& chosen,
            const std::vector<std::uint32_t>& joined) {
          // `row` reads cells_, which add may move: the row is copied first.
          made = joined;
          if (add(made) && keeping()) {
            mvd_step step;
            step.multivalued = true;
            step.join = true;
            step.dep = e.at;
            for (const std::uint32_t k : chosen) {
              step.joined.push_back(label_[order_[k]]);
            }
            step.i = step.joined[0];
            step.j = step.joined.size() > 1 ? step.joined[1] : step.joined[0];
            step.made = label_.back();
            step.cells = made;
            record_->steps.push_back(std::move(step));
          }
          return verdict_ == mvd_verdict::lossy;
        });
    work_ += (join_work_ - before) * width_;
    if (!done && join_work_ < budget_.joins) {
      work_ = std::max(work_, budget_.work + 1);  // stopped by the work
    }
    if (!done && verdict_ == mvd_verdict::lossy) {
      verdict_ = mvd_verdict::over_budget;
    }
    return verdict_ == mvd_verdict::lossy;
  }

  // Files row r, in the table `t` of rows by their cells on `cols`: the
  // row already there with the same cells, or kNone when r is new there.
  std::uint32_t file(row_table& t, const std::vector<std::uint32_t>& cols,
                     std::uint32_t r) {
    work_ += cols.size();
    const std::size_t at = t.find(hash_on(r, cols), [&](std::uint32_t s) {
      return s == kNone || agree(s, r, cols);
    });
    const std::uint32_t there = t[at];
    if (there == kNone) {
      t.fill(at, r);
      room(t, [&](std::uint32_t k) { return hash_on(k, cols); });
    }
    return there;
  }

  // Adds the row of `head`'s head and `tail`'s tail.
  void combine(std::size_t d, std::uint32_t head, std::uint32_t tail) {
    const mvd_entry& e = mvds_[d];
    if (!spend(width_)) {
      return;
    }
    made_.resize(width_);
    for (std::size_t c = 0; c < width_; ++c) {
      made_[c] = cells_[(e.cols.takes[c] ? head : tail) * width_ + c];
    }
    if (add(made_) && keeping()) {
      mvd_step step;
      step.multivalued = true;
      step.dep = d;
      step.i = label_[head];
      step.j = label_[tail];
      step.made = label_.back();
      step.cells = made_;
      record_->steps.push_back(std::move(step));
    }
  }

  // Row r against the visited rows that agree with it on the left side of
  // `e`: a new head of r's joins every tail there, a new tail every head.
  // False once the chase has its verdict.
  bool pair_up(std::size_t d, std::uint32_t r) {
    mvd_entry& e = mvds_[d];
    // The groups table files each group's number, found by its first row's
    // cells on the left side.
    work_ += e.cols.lhs.size();
    const std::size_t at =
        e.groups.find(hash_on(r, e.cols.lhs), [&](std::uint32_t k) {
          return k == kNone || agree(e.first[k], r, e.cols.lhs);
        });
    std::size_t g = e.groups[at];
    if (e.groups[at] == kNone) {
      g = e.first.size();
      e.groups.fill(at, static_cast<std::uint32_t>(g));
      e.first.push_back(r);
      e.all.emplace_back();
      room(e.groups,
           [&](std::uint32_t k) { return hash_on(e.first[k], e.cols.lhs); });
    }
    const bool new_head = file(e.heads, e.head, r) == kNone;
    const bool new_tail = file(e.tails, e.tail, r) == kNone;
    if (new_head) {
      for (std::size_t k = 0; k < e.all[g].tails.size(); ++k) {
        combine(d, r, e.all[g].tails[k]);
        if (verdict_ != mvd_verdict::lossy) {
          return false;
        }
      }
    }
    if (new_tail) {
      for (std::size_t k = 0; k < e.all[g].heads.size(); ++k) {
        combine(d, e.all[g].heads[k], r);
        if (verdict_ != mvd_verdict::lossy) {
          return false;
        }
      }
    }
    if (new_head) {
      e.all[g].heads.push_back(r);
    }
    if (new_tail) {
      e.all[g].tails.push_back(r);
    }
    return true;
  }

  const model& m_;
  mvd_budget budget_;
  std::vector<join_entry> joins_;
  std::size_t join_work_ = 0;  // rows looked at for the join dependencies
  std::size_t width_ = 0;      // columns
  std::size_t inside_ = 0;     // columns [0, inside_) decide the verdict
  std::vector<std::uint32_t> cells_;   // row r is [r * width_, (r+1) * width_)
  std::vector<std::uint32_t> parent_;  // union-find over the symbols
  row_table rows_;                     // every row, by a hash of its cells
  std::vector<fd_entry> fds_;
  std::vector<mvd_entry> mvds_;
  std::vector<std::uint32_t> made_;   // a new row, while it is made
  std::vector<std::uint32_t> blank_;  // columns of few symbols (blank_columns)
  std::vector<std::uint32_t> order_;  // the rows visited, in that order
  // The unvisited rows by how many of the components' columns they hold
  // distinguished (cheapest first only), and the most that any may hold.
  struct queue {
    std::vector<std::uint32_t> rows;  // those from `head` on are waiting
    std::size_t head = 0;
    [[nodiscard]] bool empty() const { return head == rows.size(); }
  };
  std::vector<queue> pending_;
  std::size_t best_ = 0;
  std::size_t work_ = 0;     // cells read and written, against budget_.work
  std::size_t most_ = 0;     // the most rows the tableau has held
  std::size_t visited_ = 0;  // order_.size()
  std::size_t merges_ = 0;
  mvd_verdict verdict_ = mvd_verdict::lossy;
  std::vector<std::uint32_t> label_;  // per row: its number, from 1
  std::uint32_t next_label_ = 1;
  std::uint32_t winner_ = 0;          // the number of the first row that won
  std::vector<bool> folded_;          // per symbol, while folding
  std::vector<std::uint32_t> tries_;  // the symbols a fold tries
  std::vector<std::uint64_t> keys_;   // per row, while a column folds
  std::vector<std::uint32_t> next_;   // per row: the next of its group
  row_table groups_;                  // a row of each group, by keys_
  bool dominating_ = false;           // whether rows held by others are dropped
  std::vector<std::uint32_t> kept_;   // the columns some dependency reads
  std::vector<std::uint32_t> dim_;    // the components' columns of `blank_`
  row_table shapes_;                  // a row of each shape, by hash_kept
  std::vector<std::uint32_t> same_;   // per row: the next row of its shape
  std::vector<bool> dead_;            // per row: held by another row
  std::size_t dim_words_ = 0;
  std::vector<std::uint64_t> dims_;   // per row: `mark` of its cells
  std::vector<std::uint64_t> marks_;  // `mark` of the row being added
  std::size_t cursor_ = 0;   // the first rows, visited by place (cheapest)
  bool folding_ = false;     // whether `fold` drops rows (verdict only)
  std::size_t fold_at_ = 0;  // the size at which to fold next
  mvd_record* record_;
  chase_order order_kind_;
};

// The chase of what is distinguished alone, a quick way to a win before the
// chase of every symbol (verdict only). A row here is the set of columns a
// row of the chased tableau is distinguished in, at least: the components'
// rows, then for X ->> Y and two rows that hold X the row of the first's
// columns in X and Y and the second's elsewhere, and for X -> A the column
// A added to every row that holds X once some row holds X and A (two rows
// distinguished on X agree there, so the chased tableau makes them agree on
// A). Each such row stands for a row of the chased tableau that is
// distinguished in those columns or more, so when one holds every column
// of the components the chase wins too. Other symbols are taken as all
// different, which loses the rows that agree on them: a chase here that
// does not win decides nothing, and the full chase runs. A row that
// another row holds is dropped: whatever it would make, the larger row
// makes with as many columns or more. Join dependencies are left out,
// which can only keep this chase from a win it would have.
class distinguished_chase {
 public:
  distinguished_chase(const model& m, std::size_t limit)
      : width_(m.order.size()), words_((width_ + 63) / 64), limit_(limit) {
    inside_ = mask_of(m, {});
    for (std::size_t c = 0; c < m.inside; ++c) {
      set(inside_.data(), c);
    }
    for (const dep& d : m.deps) {
      for (const attr a : m.of(d.rhs)) {
        fd f{{}, index(m.colof[a])};
        for (const attr l : m.of(d.lhs)) {
          f.lhs.push_back(index(m.colof[l]));
        }
        fds_.push_back(std::move(f));
      }
    }
    enabled_.assign(fds_.size(), false);
    for (const dep& d : m.mvds) {
      mvd v{mask_of(m, d.lhs), mask_of(m, d.lhs)};
      for (const attr a : m.of(d.rhs)) {
        set(v.takes.data(), index(m.colof[a]));
      }
      mvds_.push_back(std::move(v));
    }
    std::vector<std::uint64_t> row(words_, 0);
    for (const std::uint32_t k : m.rows) {
      std::fill(row.begin(), row.end(), 0);
      for (const attr a : m.of(m.comps[k].set)) {
        set(row.data(), index(m.colof[a]));
      }
      insert(row);
    }
  }

  // Chases until a row holds every component's column (true), nothing is
  // new, or the work passes the limit.
  bool wins() {
    std::vector<std::uint64_t> made(words_);
    std::vector<std::uint64_t> found;  // the rows a visit makes
    std::vector<std::pair<std::size_t, std::size_t>> order;  // size, place
    while (!won_ && work_ <= limit_) {
      const std::size_t r = next();
      if (r == kNone) {
        return false;
      }
      done_[r] = true;
      found.clear();
      for (const mvd& v : mvds_) {
        if (!holds(r, v.lhs.data())) {
          continue;
        }
        for (std::size_t q = 0; q < done_.size() && work_ <= limit_; ++q) {
          if (!alive_[q] || !done_[q] || !holds(q, v.lhs.data())) {
            continue;
          }
          for (const auto& [a, b] : {std::pair{r, q}, std::pair{q, r}}) {
            for (std::size_t w = 0; w < words_; ++w) {
              made[w] = (at(a)[w] & v.takes[w]) | (at(b)[w] & ~v.takes[w]);
            }
            // Most rows made are one of the two again, or less: the rows
            // are closed, so such a row adds nothing.
            if (!contains(at(a), made.data()) &&
                !contains(at(b), made.data())) {
              found.insert(found.end(), made.begin(), made.end());
            }
          }
        }
      }
      // The largest first, so that the smaller ones it holds are dropped
      // on their first look.
      order.clear();
      for (std::size_t k = 0; k * words_ < found.size(); ++k) {
        order.emplace_back(count(found.data() + k * words_), k);
      }
      std::sort(order.begin(), order.end(),
                [](auto x, auto y) { return x.first > y.first; });
      for (std::size_t k = 0; k < order.size() && !won_; ++k) {
        const auto from = found.begin() +
                          static_cast<std::ptrdiff_t>(order[k].second * words_);
        insert({from, from + static_cast<std::ptrdiff_t>(words_)});
      }
    }
    return won_;
  }

  [[nodiscard]] std::size_t rows() const { return alive_count_; }
  [[nodiscard]] std::size_t work() const { return work_; }

 private:
  struct fd {
    std::vector<std::uint32_t> lhs;  // columns, not a mask: there may be many
    std::size_t col;
  };
  struct mvd {
    std::vector<std::uint64_t> lhs;
    std::vector<std::uint64_t> takes;  // X and Y
  };

  static void set(std::uint64_t* bits, std::size_t c) {
    bits[c / 64] |= std::uint64_t{1} << (c % 64);
  }
  static bool has(const std::uint64_t* bits, std::size_t c) {
    return ((bits[c / 64] >> (c % 64)) & 1U) != 0;
  }

  std::vector<std::uint64_t> mask_of(const model& m, slice side) const {
    std::vector<std::uint64_t> out(words_, 0);
    for (const attr a : m.of(side)) {
      set(out.data(), index(m.colof[a]));
    }
    return out;
  }

  std::uint64_t* at(std::size_t r) { return bits_.data() + r * words_; }

  // How many columns `bits` holds.
  std::size_t count(const std::uint64_t* bits) {
    work_ += words_;
    std::size_t n = 0;
    for (std::size_t w = 0; w < words_; ++w) {
      n += static_cast<std::size_t>(std::popcount(bits[w]));
    }
    return n;
  }

  // Whether `bits` holds every column of `part`.
  bool contains(const std::uint64_t* bits, const std::uint64_t* part) {
    work_ += words_;
    for (std::size_t w = 0; w < words_; ++w) {
      if ((part[w] & ~bits[w]) != 0) {
        return false;
      }
    }
    return true;
  }
  bool holds(std::size_t r, const std::uint64_t* part) {
    return contains(at(r), part);
  }

  // Whether `bits` holds each of `cols`.
  bool has_all(const std::uint64_t* bits,
               const std::vector<std::uint32_t>& cols) {
    work_ += cols.size();
    return std::all_of(cols.begin(), cols.end(),
                       [&](std::uint32_t c) { return has(bits, c); });
  }

  // Adds to `bits` the column of every enabled functional dependency whose
  // left side it holds, until none is new; whether any was.
  bool close(std::uint64_t* bits) {
    bool grew = false;
    for (bool again = true; again;) {
      again = false;
      for (std::size_t f = 0; f < fds_.size(); ++f) {
        if (enabled_[f] && !has(bits, fds_[f].col) &&
            has_all(bits, fds_[f].lhs)) {
          set(bits, fds_[f].col);
          again = grew = true;
        }
      }
    }
    return grew;
  }

  // The functional dependencies row r enables; with any, every row is
  // closed again, and a row that grows is visited again and may enable more.
  void enable(std::size_t r) {
    std::vector<std::size_t> grown{r};
    while (!grown.empty()) {
      const std::size_t g = grown.back();
      grown.pop_back();
      bool any = false;
      for (std::size_t f = 0; f < fds_.size(); ++f) {
        if (!enabled_[f] && has(at(g), fds_[f].col) &&
            has_all(at(g), fds_[f].lhs)) {
          enabled_[f] = any = true;
        }
      }
      for (std::size_t q = 0; any && q < done_.size(); ++q) {
        if (alive_[q] && close(at(q))) {
          done_[q] = false;
          won_ = won_ || contains(at(q), inside_.data());
          grown.push_back(q);
        }
      }
    }
  }

  // Adds `row`, closed, unless a row holds it; drops the rows it holds.
  void insert(std::vector<std::uint64_t> row) {
    if (bits_.size() + words_ > kDistinguishedWords) {
      work_ = std::max(work_, limit_ + 1);  // out of room: undecided
    }
    if (work_ > limit_) {
      return;
    }
    close(row.data());
    // The newest rows first: they are the largest, as a rule.
    for (std::size_t q = done_.size(); q-- > 0;) {
      if (alive_[q] && contains(at(q), row.data())) {
        return;
      }
    }
    for (std::size_t q = 0; q < done_.size(); ++q) {
      if (alive_[q] && contains(row.data(), at(q))) {
        alive_[q] = false;
        --alive_count_;
      }
    }
    bits_.insert(bits_.end(), row.begin(), row.end());
    alive_.push_back(true);
    done_.push_back(false);
    ++alive_count_;
    won_ = won_ || contains(row.data(), inside_.data());
    enable(done_.size() - 1);
  }

  // The live row not visited that holds most columns, or kNone.
  std::size_t next() {
    std::size_t best = kNone;
    std::size_t most = 0;
    for (std::size_t q = 0; q < done_.size(); ++q) {
      if (alive_[q] && !done_[q]) {
        const std::size_t n = count(at(q));
        if (best == kNone || n > most) {
          best = q;
          most = n;
        }
      }
    }
    return best;
  }

  std::size_t width_;
  std::size_t words_;
  std::size_t limit_;
  std::size_t work_ = 0;  // words read, against limit_
  std::vector<std::uint64_t> inside_;
  std::vector<fd> fds_;
  std::vector<bool> enabled_;
  std::vector<mvd> mvds_;
  std::vector<std::uint64_t> bits_;  // row r at [r * words_, (r+1) * words_)
  std::vector<bool> alive_;          // not held by another row
  std::vector<bool> done_;           // visited since it last grew
  std::size_t alive_count_ = 0;
  bool won_ = false;
};

}  // namespace

bool full_join(const model& m, const join_dep& j) {
  std::vector<bool> held(m.order.size(), false);
  std::size_t count = 0;
  for (const slice part : j.parts) {
    for (const attr a : m.of(part)) {
      if (!held[index(m.colof[a])]) {
        held[index(m.colof[a])] = true;
        ++count;
      }
    }
  }
  return count == m.order.size();
}

mvd_chased chase_mvd(const model& m, mvd_budget budget, mvd_record* record) {
  if (record == nullptr) {
    // A share of the work goes to the chase of what is distinguished, which
    // wins quickly where it wins at all.
    std::size_t spent = 0;
    if (budget.distinguished_first) {
      distinguished_chase quick(m, budget.work / kDistinguishedShare);
      if (quick.wins()) {
        return {mvd_verdict::lossless, quick.rows(), 0, quick.work()};
      }
      spent = quick.work();
    }
    budget.work -= std::min(budget.work, spent);
    mvd_chased full =
        chase(m, budget, nullptr, chase_order::cheapest, true).run();
    full.work += spent;
    return full;
  }
  // The steps shown are those of the chase in order, while it stays small;
  // past a share of the work, the chase starts again cheapest first, whose
  // steps lead to a winner sooner. Its tableau is whole (no column blank),
  // for the final tableau and the counterexample.
  const mvd_record empty = *record;
  mvd_budget small = budget;
  small.work = budget.work / kInOrderShare;
  const mvd_chased in_order =
      chase(m, small, record, chase_order::made, false).run();
  if (in_order.verdict != mvd_verdict::over_budget ||
      in_order.work <= small.work) {
    return in_order;
  }
  *record = empty;
  budget.work -= small.work;
  mvd_chased again =
      chase(m, budget, record, chase_order::cheapest, false).run();
  again.work += in_order.work;
  return again;
}

namespace {

// The columns of each side of `d`.
std::vector<std::uint32_t> side_columns(const model& m, slice side) {
  std::vector<std::uint32_t> out;
  for (const attr a : m.of(side)) {
    out.push_back(index(m.colof[a]));
  }
  return out;
}

// The rows of a tableau as a relation: a row's symbols, and a row found by
// its symbols (the rows sorted by them).
class relation {
 public:
  relation(std::span<const std::uint32_t> cells, std::size_t width)
      : cells_(cells), width_(width) {}

  [[nodiscard]] std::span<const std::uint32_t> row(std::size_t r) const {
    return cells_.subspan(r * width_, width_);
  }

  // Sorts the rows for `find`.
  void sort() {
    sorted_.resize(cells_.size() / width_);
    for (std::size_t r = 0; r < sorted_.size(); ++r) {
      sorted_[r] = r;
    }
    std::sort(
        sorted_.begin(), sorted_.end(),
        [&](std::size_t a, std::size_t b) { return less(row(a), row(b)); });
  }

  // The place of the row of symbols `cells`, if there is one.
  [[nodiscard]] std::optional<std::size_t> find(
      std::span<const std::uint32_t> cells) const {
    const auto it =
        std::lower_bound(sorted_.begin(), sorted_.end(), cells,
                         [&](std::size_t r, std::span<const std::uint32_t> x) {
                           return less(row(r), x);
                         });
    if (it == sorted_.end() ||
        !std::equal(cells.begin(), cells.end(), row(*it).begin())) {
      return std::nullopt;
    }
    return *it;
  }

 private:
  static bool less(std::span<const std::uint32_t> a,
                   std::span<const std::uint32_t> b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
  }

  std::span<const std::uint32_t> cells_;
  std::size_t width_;
  std::vector<std::size_t> sorted_;
};

bool agree_on(std::span<const std::uint32_t> a,
              std::span<const std::uint32_t> b,
              const std::vector<std::uint32_t>& cols) {
  return std::all_of(cols.begin(), cols.end(),
                     [&](std::uint32_t c) { return a[c] == b[c]; });
}

// Per multivalued dependency X ->> Y, whether a column is in X or Y: the
// columns the row it makes takes from the first row of a pair.
std::vector<std::vector<bool>> takes_of(const model& m) {
  std::vector<std::vector<bool>> out;
  for (const dep& d : m.mvds) {
    std::vector<bool>& t = out.emplace_back(m.order.size(), false);
    for (const std::uint32_t c : side_columns(m, d.lhs)) {
      t[c] = true;
    }
    for (const std::uint32_t c : side_columns(m, d.rhs)) {
      t[c] = true;
    }
  }
  return out;
}

// The row X ->> Y makes of `a` and `b`: X and Y from a, the rest from b.
void made_of(std::span<const std::uint32_t> a, std::span<const std::uint32_t> b,
             const std::vector<bool>& takes, std::vector<std::uint32_t>& out) {
  out.resize(a.size());
  for (std::size_t c = 0; c < a.size(); ++c) {
    out[c] = takes[c] ? a[c] : b[c];
  }
}

// Whether the rows `picked` hold, for every component, a row distinguished
// on all of it.
bool covers(const model& m, const relation& t,
            std::span<const std::size_t> picked) {
  for (const std::uint32_t k : m.rows) {
    const auto names = m.of(m.comps[k].set);
    const bool held = std::any_of(picked.begin(), picked.end(), [&](auto r) {
      const auto cells = t.row(r);
      return std::all_of(names.begin(), names.end(), [&](attr a) {
        return cells[index(m.colof[a])] == index(m.colof[a]);
      });
    });
    if (!held) {
      return false;
    }
  }
  return true;
}

// Whether join dependency `j` holds in the picked rows of `t`: every choice
// of them (ordinal k is picked[k]) that agrees where the parts share a name
// joins to a tuple over the parts' names (kNone elsewhere, for an embedded
// one) that some picked row holds. The relation is small, and so is the
// work.
bool join_holds(const model& m, const join_dep& j, const relation& t,
                std::span<const std::size_t> picked) {
  const std::size_t width = m.order.size();
  std::size_t work = 0;
  bool holds = true;
  each_join(
      join_columns_of(m, j), width, picked.size(), false,
      [&](std::size_t k) { return t.row(picked[k]); }, work, SIZE_MAX,
      [&](const std::vector<std::uint32_t>&,
          const std::vector<std::uint32_t>& joined) {
        holds = std::any_of(picked.begin(), picked.end(), [&](std::size_t r) {
          const auto row = t.row(r);
          for (std::size_t c = 0; c < width; ++c) {
            if (joined[c] != kNone && joined[c] != row[c]) {
              return false;
            }
          }
          return true;
        });
        return holds;
      });
  return holds;
}

}  // namespace

bool satisfies_all(const model& m, std::span<const std::uint32_t> cells,
                   std::span<const std::size_t> picked) {
  const std::size_t width = m.order.size();
  const relation t(cells, width);
  for (const dep& d : m.deps) {
    const std::vector<std::uint32_t> lhs = side_columns(m, d.lhs);
    const std::vector<std::uint32_t> rhs = side_columns(m, d.rhs);
    for (const std::size_t a : picked) {
      for (const std::size_t b : picked) {
        if (agree_on(t.row(a), t.row(b), lhs) &&
            !agree_on(t.row(a), t.row(b), rhs)) {
          return false;
        }
      }
    }
  }
  const std::vector<std::vector<bool>> takes = takes_of(m);
  std::vector<std::uint32_t> made;
  for (std::size_t d = 0; d < m.mvds.size(); ++d) {
    const std::vector<std::uint32_t> lhs = side_columns(m, m.mvds[d].lhs);
    for (const std::size_t a : picked) {
      for (const std::size_t b : picked) {
        if (!agree_on(t.row(a), t.row(b), lhs)) {
          continue;
        }
        made_of(t.row(a), t.row(b), takes[d], made);
        const bool there =
            std::any_of(picked.begin(), picked.end(), [&](std::size_t r) {
              return std::equal(made.begin(), made.end(), t.row(r).begin());
            });
        if (!there) {
          return false;
        }
      }
    }
  }
  return std::all_of(m.joins.begin(), m.joins.end(), [&](const join_dep& j) {
    return !full_join(m, j) || join_holds(m, j, t, picked);
  });
}

bool satisfies_embedded(const model& m, std::span<const std::uint32_t> cells,
                        std::span<const std::size_t> picked) {
  const relation t(cells, m.order.size());
  return std::all_of(m.joins.begin(), m.joins.end(), [&](const join_dep& j) {
    return full_join(m, j) || join_holds(m, j, t, picked);
  });
}

mvd_counter smallest_counter(const model& m,
                             std::span<const std::uint32_t> cells,
                             std::span<const std::size_t> cover, bool fewest,
                             std::size_t budget) {
  const std::size_t width = m.order.size();
  const std::size_t count = width == 0 ? 0 : cells.size() / width;
  relation t(cells, width);
  // Every choice of `size` rows in lexicographic order, until one works or
  // the budget is spent.
  std::vector<std::size_t> pick;
  std::size_t tried = 0;
  const auto search = [&](auto&& self, std::size_t from,
                          std::size_t size) -> bool {
    if (size == 0) {
      ++tried;
      return covers(m, t, pick) && satisfies_all(m, cells, pick);
    }
    for (std::size_t k = from; k + size <= count && tried < budget; ++k) {
      pick.push_back(k);
      if (self(self, k + 1, size - 1)) {
        return true;
      }
      pick.pop_back();
    }
    return false;
  };
  for (std::size_t size = fewest ? std::max<std::size_t>(cover.size(), 1) : 1;
       size <= count && tried < budget; ++size) {
    if (search(search, 0, size)) {
      return {true, pick};
    }
  }
  // The cover with every row the multivalued dependencies make of its rows,
  // pair by pair until none is new: those rows are all in the tableau, which
  // satisfies every dependency, and every set of its rows satisfies the
  // functional ones.
  t.sort();
  const std::vector<std::vector<bool>> takes = takes_of(m);
  std::vector<std::vector<std::uint32_t>> lhs;
  for (const dep& d : m.mvds) {
    lhs.push_back(side_columns(m, d.lhs));
  }
  // The rows of `closed` are filed for each join dependency as they are
  // reached, so that each finds the rows it joins through the columns the
  // parts share.
  std::vector<join_matcher> joins;
  for (const join_dep& j : m.joins) {
    if (full_join(m, j)) {
      joins.emplace_back(join_columns_of(m, j));
    }
  }
  std::vector<bool> in(count, false);
  std::vector<std::size_t> closed;
  for (const std::size_t r : cover) {
    if (!in[r]) {
      in[r] = true;
      closed.push_back(r);
    }
  }
  std::vector<std::uint32_t> made;
  for (std::size_t next = 0; next < closed.size(); ++next) {
    if (closed.size() > kCounterClosure) {
      closed.clear();
      for (std::size_t r = 0; r < count; ++r) {
        closed.push_back(r);
      }
      break;
    }
    const std::size_t a = closed[next];
    for (std::size_t k = 0; k <= next; ++k) {
      const std::size_t b = closed[k];
      for (std::size_t d = 0; d < m.mvds.size(); ++d) {
        if (!agree_on(t.row(a), t.row(b), lhs[d])) {
          continue;
        }
        for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
          made_of(t.row(x), t.row(y), takes[d], made);
          const std::optional<std::size_t> r = t.find(made);
          LOSSLESS_EXPECT(r.has_value(),
                          "the chased tableau holds every row its "
                          "multivalued dependencies make");
          if (r.has_value() && !in[*r]) {
            in[*r] = true;
            closed.push_back(*r);
          }
        }
      }
    }
    // The joins that hold row `a`, with the rows before it in `closed`.
    for (join_matcher& jd : joins) {
      std::size_t work = 0;
      jd.file(t.row(a), work);
      jd.each_with_last(
          width, [&](std::size_t k) { return t.row(closed[k]); }, work,
          SIZE_MAX,
          [&](const std::vector<std::uint32_t>&,
              const std::vector<std::uint32_t>& joined) {
            const std::optional<std::size_t> r = t.find(joined);
            LOSSLESS_EXPECT(r.has_value(),
                            "the chased tableau holds every row its join "
                            "dependencies make");
            if (r.has_value() && !in[*r]) {
              in[*r] = true;
              closed.push_back(*r);
            }
            return true;
          });
    }
  }
  std::sort(closed.begin(), closed.end());
  return {fewest && closed.size() == cover.size(), closed};
}
