#include "engine.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "flat_map.h"

namespace {

// The engine numbers the tableau's columns by their attributes (`attr`),
// not by their place in `model::order`: the verdict does not depend on the
// order of the columns, and the model's name lists are attributes already.
using row = std::uint32_t;
// An item_id names a class of a column's items (symbols) known to be equal,
// the one number that stands for all of them; kNone in a cell is the row's
// own item, which no other row holds. Column c's distinguished item is
// item_id c.
using item_id = std::uint32_t;

constexpr std::uint32_t kNone = flat_map::kAbsent;

// A left side at least this long keeps, per row, how many of its columns the
// row still lacks, so that a row is not walked along it once per column it
// gains.
constexpr std::size_t kLong = 8;

// A filing keeps the classes of a left side this short, and of this many
// columns of the right side (see `file`).
constexpr std::size_t kInline = 3;

// How many merges ahead the chase asks for the cells a merge will read.
constexpr std::size_t kAhead = 8;

std::uint64_t at(std::uint32_t hi, std::uint32_t lo) {
  return (std::uint64_t{hi} << 32) | lo;
}

// Lists of numbers by a key in [0, n), in one array with offsets: what
// vectors of vectors would hold, without an allocation per key.
struct lists {
  std::vector<std::uint32_t> start;  // key k's list is [start[k], start[k+1])
  std::vector<std::uint32_t> items;

  [[nodiscard]] std::span<const std::uint32_t> operator[](std::size_t k) const {
    return {items.data() + start[k], items.data() + start[k + 1]};
  }
  [[nodiscard]] std::size_t size(std::size_t k) const {
    return start[k + 1] - start[k];
  }

  // Built from `each(emit)`, which calls emit(key, item) for every entry;
  // it is called twice, to count and then to fill.
  template <class Each>
  static lists of(std::size_t n, Each&& each) {
    lists l;
    l.start.assign(n + 2, 0);
    each([&](std::size_t k, std::uint32_t) { ++l.start[k + 2]; });
    for (std::size_t k = 2; k < l.start.size(); ++k) {
      l.start[k] += l.start[k - 1];
    }
    l.items.resize(l.start.back());
    each([&](std::size_t k, std::uint32_t item) {
      l.items[l.start[k + 1]++] = item;
    });
    l.start.pop_back();
    return l;
  }
};

// What the chase applies: dependencies with the same left side act as one
// bundle with the union of their right sides; names of the left side on the
// right change nothing. Each name once on a side, in one arena: the left
// side sorted, the right side's held columns (those of some component) first.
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

// Groups the dependencies by their left sides, found by hashing.
bundles make_bundles(const model& m) {
  bundles out;
  std::vector<std::uint64_t> table;  // left sides by hash (see `probe`)
  std::vector<std::uint32_t> of(m.deps.size());
  std::vector<attr> side;
  for (std::size_t i = 0; i < m.deps.size(); ++i) {
    const auto names = m.of(m.deps[i].lhs);
    side.assign(names.begin(), names.end());
    std::sort(side.begin(), side.end());
    side.erase(std::unique(side.begin(), side.end()), side.end());
    make_room(table, out.size(),
              [&](std::uint32_t d) { return hash_of(out.lhs(d)); });
    const std::uint64_t h = hash_of(side);
    std::uint64_t& slot = table[probe(table, h, [&](std::uint32_t d) {
      return std::equal(out.lhs(d).begin(), out.lhs(d).end(), side.begin(),
                        side.end());
    })];
    if (slot == kEmptySlot) {
      slot = tagged(h, out.at.size());
      out.at.push_back({static_cast<std::uint32_t>(out.arena.size()),
                        static_cast<std::uint32_t>(side.size()), 0, 0, 0});
      out.arena.insert(out.arena.end(), side.begin(), side.end());
    }
    of[i] = static_cast<std::uint32_t>(slot);
  }
  std::vector<std::uint64_t>().swap(table);
  // The right sides, bundle by bundle.
  const lists rhs = lists::of(out.size(), [&](auto emit) {
    for (std::size_t i = 0; i < m.deps.size(); ++i) {
      for (const attr c : m.of(m.deps[i].rhs)) {
        emit(of[i], c);
      }
    }
  });
  for (std::size_t d = 0; d < out.size(); ++d) {
    side.assign(rhs[d].begin(), rhs[d].end());
    std::sort(side.begin(), side.end());
    side.erase(std::unique(side.begin(), side.end()), side.end());
    const auto lhs = out.lhs(d);
    std::erase_if(side, [&](attr c) {
      return std::binary_search(lhs.begin(), lhs.end(), c);
    });
    out.at[d].held = static_cast<std::uint32_t>(
        std::stable_partition(side.begin(), side.end(),
                              [&](attr c) { return m.held[c]; }) -
        side.begin());
    out.at[d].rhs = static_cast<std::uint32_t>(out.arena.size());
    out.at[d].nr = static_cast<std::uint32_t>(side.size());
    out.arena.insert(out.arena.end(), side.begin(), side.end());
  }
  return out;
}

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
  // and the class in its low half; 0 is an empty slot.
  static std::size_t place(const std::vector<std::uint64_t>& table, attr c) {
    const std::uint64_t key = c + std::uint64_t{1};
    const auto bits = static_cast<unsigned>(std::countr_zero(table.size()));
    auto i =
        static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    while (table[i] != 0 && table[i] >> 32 != key) {
      i = (i + 1) & (table.size() - 1);
    }
    return i;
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

class engine {
 public:
  engine(const model& m, effort& work, const strategy& how)
      : m_(m),
        work_(work),
        dense_cells_(how.dense_cells),
        pass_work_(how.pass_work),
        sweep_from_(how.sweep_from),
        sweep_later_(how.sweep_after),
        sweep_pause_(std::max<std::size_t>(1, how.sweep_pause)) {}

  bool run() {
    const std::size_t rows = m_.rows.size();
    cols_ = m_.names.size();
    count_.resize(rows);
    for (row r = 0; r < rows; ++r) {
      count_[r] = set(r).size();
      won_ = won_ || count_[r] == m_.inside;
    }
    if (won_ || rows == 0) {
      return won_;
    }
    bundles_ = make_bundles(m_);
    holders_ = lists::of(cols_, [&](auto emit) {
      for (row r = 0; r < rows; ++r) {
        for (const attr c : set(r)) {
          emit(c, r);
        }
      }
    });
    std::vector<row> hopeful = can_win();
    if (hopeful.empty()) {
      return false;
    }
    readers_ = lists::of(cols_, [&](auto emit) {
      for (std::size_t d = 0; d < bundles_.size(); ++d) {
        for (const attr c : bundles_.lhs(d)) {
          emit(c, static_cast<std::uint32_t>(d));
        }
      }
    });
    if (shortcut(hopeful)) {
      return true;
    }
    if (pass_work_ > 0) {
      const outcome settled = passes();
      if (settled != outcome::undecided) {
        return settled == outcome::lossless;
      }
    }
    index();
    if (!laid_out_) {
      lay_out();
      hold();
    }
    holders_ = lists{};
    if (may_sweep_ && sweep_after_ == 0) {
      start_sweeping();
    }
    while (!won_) {
      if (!batches_.empty()) {
        next_of_batch();
      } else if (!merges_.empty()) {
        if (merges_.size() > kAhead) {
          const pending& next = merges_[merges_.size() - 1 - kAhead];
          cells_.prefetch(next.b, next.col);
        }
        const auto [a, b, c] = merges_.back();
        merges_.pop_back();
        merge(a, b, c);
        if (!sweeping_ && may_sweep_ && --sweep_after_ == 0) {
          start_sweeping();
        }
      } else if (in_sweep_ || !touched_cols_.empty()) {
        sweep();
      } else if (next_ < dirty_.size()) {
        const row r = dirty_[next_++];
        if (next_ == dirty_.size()) {
          dirty_.clear();
          next_ = 0;
        }
        visit(r);
      } else {
        break;
      }
    }
    return won_;
  }

 private:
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

  // Takes the next merge of the last batch. The batches are only taken
  // from, until none is left, so a cursor kAhead merges further down asks
  // for the cell that merge will read.
  void next_of_batch() {
    if (!ahead_set_) {
      ahead_set_ = true;
      ahead_at_ = batches_.size() - 1;
      ahead_rows_ = batches_.back().rows;
      for (std::size_t i = 0; i < kAhead; ++i) {
        step_ahead();
      }
    } else {
      step_ahead();
    }
    if (ahead_rows_ != 0) {
      // Most merges of a batch read the batch's word of bits alone (see
      // `cell`): a row is read only for a cell of another class.
      const batch& next = batches_[ahead_at_];
      __builtin_prefetch(&bits(next.col)[next.w]);
    }
    batch& b = batches_.back();
    const row r = row_of(b.w, b.rows);
    const row a = b.a;
    const attr c = b.col;
    b.rows &= b.rows - 1;
    if (b.rows == 0) {
      batches_.pop_back();
      ahead_set_ = !batches_.empty();
    }
    merge(a, r, c);
  }

  void step_ahead() {
    if (ahead_rows_ == 0) {
      return;
    }
    ahead_rows_ &= ahead_rows_ - 1;
    while (ahead_rows_ == 0 && ahead_at_ > 0) {
      ahead_rows_ = batches_[--ahead_at_].rows;
    }
  }

  // The row of the lowest bit of `rows`, in word w.
  static row row_of(std::uint32_t w, std::uint64_t rows) {
    return static_cast<row>(std::size_t{w} * 64 +
                            static_cast<unsigned>(std::countr_zero(rows)));
  }

  // The words of a column's bits for the same 64 rows (see `sweep`).
  struct word_bits {
    std::uint64_t news, stored, plain;
    std::uint64_t taken;  // the news of the sweep under way
  };

  // A class of symbols of one column known to be equal, with the rows that
  // hold it. (The tableau's `item` is one symbol; a class stands for all.)
  // Column c's distinguished class is class number c, and keeps no list of
  // its rows (see `merge`).
  struct cell_class {
    std::vector<row> rows;
  };

  [[nodiscard]] bool distinguished(item_id k) const { return k < cols_; }

  // A long left side as one row sees it: how many of its columns the row
  // does not store yet, counted when `visit` number `since` first met it.
  struct progress {
    std::uint32_t missing, since;
  };

  [[nodiscard]] std::span<const attr> set(row r) const {
    return m_.of(m_.comps[m_.rows[r]].set);
  }

  // A row can only become all distinguished if it already holds every
  // component column that no dependency has on its right side: the rows that
  // do, most columns first.
  std::vector<row> can_win() {
    written_.assign(cols_, false);
    for (std::size_t d = 0; d < bundles_.size(); ++d) {
      for (const attr c : bundles_.rhs(d)) {
        written_[c] = true;
      }
    }
    std::size_t needed = 0;
    for (attr c = 0; c < cols_; ++c) {
      needed += m_.held[c] && !written_[c] ? 1U : 0U;
    }
    std::vector<row> out;
    for (row r = 0; r < count_.size(); ++r) {
      const auto cs = set(r);
      if (static_cast<std::size_t>(std::count_if(
              cs.begin(), cs.end(), [&](attr c) { return !written_[c]; })) ==
          needed) {
        out.push_back(r);
      }
    }
    std::stable_sort(out.begin(), out.end(),
                     [&](row a, row b) { return count_[a] > count_[b]; });
    return out;
  }

  // Who reads what. Each bundle watches its rarest left-side column w and a
  // second one; it is filed under (c, w) for every other column c of its
  // left side, and under (w, second) for w itself. A change of row r in
  // column c then looks only at the bundles filed under (c, x) for a column x
  // that r stores: from the bundles' side or from the row's, whichever is
  // shorter. A row that stores few of a bundle's columns is never shown it.
  void index() {
    std::vector<attr> w(bundles_.size());
    std::vector<attr> second(bundles_.size());
    auto rarer = [&](attr a, attr b) {
      return std::pair(holders_.size(a), a) < std::pair(holders_.size(b), b);
    };
    for (std::size_t d = 0; d < bundles_.size(); ++d) {
      const auto lhs = bundles_.lhs(d);
      w[d] = second[d] = lhs[0];
      for (const attr c : lhs) {
        if (rarer(c, w[d])) {
          second[d] = w[d];
          w[d] = c;
        } else if (second[d] == w[d] || rarer(c, second[d])) {
          second[d] = c;
        }
      }
    }
    // Each column's bundles sorted by partner and cut into groups.
    groups_.assign(cols_ + 1, 0);
    for (attr c = 0; c < cols_; ++c) {
      auto partner = [&](std::uint32_t d) {
        return c == w[d] ? second[d] : w[d];
      };
      const auto from = readers_.items.begin() + readers_.start[c];
      const auto to = readers_.items.begin() + readers_.start[c + 1];
      std::sort(from, to, [&](std::uint32_t a, std::uint32_t b) {
        return std::pair(partner(a), a) < std::pair(partner(b), b);
      });
      groups_[c] = static_cast<std::uint32_t>(group_at_.size());
      for (auto it = from; it != to; ++it) {
        const attr x = partner(*it);
        if (it == from || x != partner(*(it - 1))) {
          pairs_[at(c, x)] = static_cast<std::uint32_t>(group_at_.size());
          group_at_.push_back(
              static_cast<std::uint32_t>(it - readers_.items.begin()));
          group_with_.push_back(x);
        }
      }
    }
    groups_[cols_] = static_cast<std::uint32_t>(group_at_.size());
    group_at_.push_back(static_cast<std::uint32_t>(readers_.items.size()));
    long_.assign(bundles_.size(), false);
    for (std::size_t d = 0; d < bundles_.size(); ++d) {
      long_[d] = bundles_.at[d].nl >= kLong;
    }
  }

  // Before the chase proper: grow each hopeful row's distinguished columns
  // by the bundles whose left side it holds distinguished, taking a right-side
  // column y only where some component holds the left side and y. Each such
  // step is a step of the chase, so an all-distinguished row found this way
  // decides the verdict, often long before the chase would have filled the
  // tableau. The search gives up after work of about the input's size.
  bool shortcut(const std::vector<row>& hopeful) {
    std::size_t budget = 4 * (m_.lists.size() + bundles_.arena.size() + cols_);
    std::vector<std::uint32_t> seen(cols_, kNone);     // column -> last row
    std::vector<std::uint32_t> left(bundles_.size());  // columns still missing
    std::vector<std::uint32_t> met(bundles_.size(), kNone);
    // Per right-side column of a bundle (its place in the bundles' arena):
    // whether some component holds the left side and it, once known.
    enum : std::uint8_t { unknown, held, not_held };
    std::vector<std::uint8_t> witness(bundles_.arena.size(), unknown);
    std::vector<attr> todo;
    for (const row r : hopeful) {
      std::size_t have = 0;
      todo.clear();
      for (const attr c : set(r)) {
        seen[c] = r;
        todo.push_back(c);
        have += m_.held[c] ? 1U : 0U;
      }
      while (!todo.empty()) {
        const attr c = todo.back();
        todo.pop_back();
        const auto readers = readers_[c];
        if (readers.size() > budget) {
          return false;
        }
        budget -= readers.size();
        for (const std::uint32_t d : readers) {
          if (met[d] != r) {
            met[d] = r;
            left[d] = bundles_.at[d].nl;
          }
          if (--left[d] != 0) {
            continue;
          }
          const auto rhs = bundles_.rhs(d);
          for (std::size_t k = 0; k < bundles_.at[d].held; ++k) {
            const attr y = rhs[k];
            if (seen[y] == r) {
              continue;
            }
            std::uint8_t& known = witness[bundles_.at[d].rhs + k];
            if (known == unknown) {
              const std::size_t cost = holders_.size(y);
              if (cost > budget) {
                return false;
              }
              budget -= cost;
              known = holds(y, bundles_.lhs(d)) ? held : not_held;
            }
            if (known == held) {
              ++work_.closure;
              seen[y] = r;
              todo.push_back(y);
              if (++have == m_.inside) {
                return true;
              }
            }
          }
        }
      }
    }
    return false;
  }

  enum class outcome { lossless, lossy, undecided };

  // A small tableau is first chased the plain way: bundle after bundle over
  // the rows, in passes, with one flat union-find over all its cells. Its
  // cells fit in cache, and on shapes where a pass or two settles every
  // cell (a long left side, a staircase of them), flat passes beat the
  // bookkeeping that makes the chase below fast on everything else. A bundle
  // is passed over while a column of its left side is shared by fewer than
  // two rows (the others hold own symbols there), and so is a row that
  // holds an own symbol on the left side. Passes
  // stop at the first all-distinguished row, at a pass that changes
  // nothing (the chase's fixpoint), or before their work (cells read)
  // would pass `pass_work_` times the tableau's cells; the chase below then
  // goes on from the classes they reached.
  outcome passes() {
    std::vector<std::uint32_t> slot(cols_, kNone);  // column -> used column
    std::uint32_t used = 0;
    for (const attr c : bundles_.arena) {
      if (slot[c] == kNone) {
        slot[c] = used++;
      }
    }
    const std::size_t rows = count_.size();
    const std::size_t cells = rows * used;
    if (used == 0 || cells > kDenseCells) {
      return outcome::undecided;
    }
    std::size_t budget = pass_work_ * cells;
    // The bundles over the used columns' numbers.
    std::vector<std::uint32_t> at_slot(bundles_.arena.size());
    for (std::size_t i = 0; i < at_slot.size(); ++i) {
      at_slot[i] = slot[bundles_.arena[i]];
    }
    auto side = [&](std::uint32_t from, std::uint32_t n) {
      return std::span<const std::uint32_t>(at_slot.data() + from, n);
    };
    // Node s < used is column s's distinguished symbol; the rest are the
    // cells, row by row. A root points to itself, but a cell that still
    // holds its row's own symbol (a root of its own) holds kNone.
    std::vector<std::uint32_t> up(used + cells, kNone);
    for (std::uint32_t s = 0; s < used; ++s) {
      up[s] = s;
    }
    auto cell = [&](row r, std::uint32_t s) {
      return static_cast<std::uint32_t>(used + r * used + s);
    };
    auto find = [&](std::uint32_t x) {
      for (;;) {
        const std::uint32_t p = up[x];
        if (p == x || p == kNone) {
          return x;
        }
        const std::uint32_t g = up[p];  // p has a child, so it is not own
        if (g == p) {
          return p;
        }
        up[x] = g;
        x = g;
      }
    };
    auto own = [&](std::uint32_t x) { return up[x] == kNone; };
    // Per used column, how many rows hold no own symbol there.
    std::vector<std::uint32_t> sharing(used, 0);
    // Per row: how many component columns it holds outside the used ones;
    // with the used columns whose symbol is distinguished, that decides a
    // win.
    std::vector<std::uint32_t> base(rows);
    for (row r = 0; r < rows; ++r) {
      base[r] = static_cast<std::uint32_t>(count_[r]);
      for (const attr c : set(r)) {
        if (slot[c] != kNone) {
          up[cell(r, slot[c])] = slot[c];
          ++sharing[slot[c]];
          --base[r];
        }
      }
    }
    std::vector<std::uint32_t> held;  // used columns that components hold
    for (attr c = 0; c < cols_; ++c) {
      if (m_.held[c] && slot[c] != kNone) {
        held.push_back(slot[c]);
      }
    }
    auto won = [&] {
      for (row r = 0; r < rows; ++r) {
        std::size_t have = base[r];
        for (const std::uint32_t s : held) {
          have += find(cell(r, s)) == s ? 1U : 0U;
        }
        if (have == m_.inside) {
          return true;
        }
      }
      return false;
    };
    // Out of budget, the chase below goes on from here: every union so far
    // was a step of the chase, so its classes are where the chase stands.
    auto hand_over = [&] {
      lay_out();
      std::vector<attr> column_of(used);
      for (attr c = 0; c < cols_; ++c) {
        if (slot[c] != kNone) {
          column_of[slot[c]] = c;
        }
      }
      std::vector<item_id> class_of(up.size(), kNone);  // root -> class
      for (row r = 0; r < rows; ++r) {
        count_[r] = base[r];
      }
      for (std::uint32_t s = 0; s < used; ++s) {
        const attr c = column_of[s];
        for (row r = 0; r < rows; ++r) {
          if (own(cell(r, s))) {
            continue;
          }
          const std::uint32_t root = find(cell(r, s));
          item_id k = c;
          if (root >= used) {
            if (class_of[root] == kNone) {
              class_of[root] = static_cast<item_id>(classes_.size());
              classes_.emplace_back();
            }
            k = class_of[root];
          } else if (m_.held[c]) {
            won_ = won_ || ++count_[r] == m_.inside;
          }
          put(r, c, k);
          if (k != c) {
            classes_[k].rows.push_back(r);
          }
        }
      }
    };
    // Rows filed by the roots of a bundle's left side. A slot holds the
    // bundle's turn in its high half, so a new bundle starts on an empty table
    // without clearing it, and in its low half a first row: the first of
    // the rows that agree on the left side, its hash and its roots.
    std::size_t size = 16;
    while (size < 2 * rows) {
      size *= 2;
    }
    const unsigned shift = 64 - static_cast<unsigned>(std::countr_zero(size));
    std::vector<std::uint64_t> filed(size, 0);
    struct first {
      row who;
      std::uint64_t hash;
    };
    std::vector<first> firsts;
    // The first rows' roots, one after another, and the row's at hand.
    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> key;
    std::uint32_t turn = 0;
    for (;;) {
      bool changed = false;
      bool grew = false;
      for (std::size_t d = 0; d < bundles_.size(); ++d) {
        const auto lhs = side(bundles_.at[d].lhs, bundles_.at[d].nl);
        const auto rhs = side(bundles_.at[d].rhs, bundles_.at[d].nr);
        // No two rows agree on a column that fewer than two rows share.
        if (std::any_of(lhs.begin(), lhs.end(),
                        [&](std::uint32_t c) { return sharing[c] < 2; })) {
          continue;
        }
        const std::size_t cost = rows * (lhs.size() + rhs.size() + 1);
        if (cost > budget) {
          hand_over();
          return outcome::undecided;
        }
        budget -= cost;
        ++turn;
        firsts.clear();
        keys.clear();
        for (row r = 0; r < rows; ++r) {
          // The roots and their hash (each bundle has the table to itself),
          // unless the row holds an own symbol there and agrees with none.
          key.clear();
          std::uint64_t h = lhs.size();
          for (const std::uint32_t c : lhs) {
            const std::uint32_t x = cell(r, c);
            if (own(x)) {
              break;
            }
            key.push_back(find(x));
            h = (h ^ key.back()) * 0x100000001B3ULL;
          }
          if (key.size() < lhs.size()) {
            continue;
          }
          h ^= h >> 29;
          row other = kNone;
          for (std::size_t i = (h * 0x9E3779B97F4A7C15ULL) >> shift;;
               i = (i + 1) & (size - 1)) {
            if (filed[i] >> 32 != turn) {
              filed[i] = at(turn, static_cast<std::uint32_t>(firsts.size()));
              firsts.push_back({r, h});
              keys.insert(keys.end(), key.begin(), key.end());
              break;
            }
            const auto f = static_cast<std::uint32_t>(filed[i]);
            if (firsts[f].hash == h &&
                std::equal(key.begin(), key.end(),
                           keys.begin() + std::ptrdiff_t(f * lhs.size()))) {
              other = firsts[f].who;
              break;
            }
          }
          if (other == kNone) {
            continue;
          }
          for (const std::uint32_t c : rhs) {
            const std::uint32_t x = cell(other, c);
            const std::uint32_t y = cell(r, c);
            bool a_own = own(x);
            bool b_own = own(y);
            sharing[c] += (a_own ? 1U : 0U) + (b_own ? 1U : 0U);
            std::uint32_t a = a_own ? x : find(x);
            std::uint32_t b = b_own ? y : find(y);
            if (a == b) {
              continue;
            }
            if (b < used) {
              std::swap(a, b);  // a column's distinguished symbol stays root
              std::swap(a_own, b_own);
            }
            up[b] = a;
            if (a_own) {
              up[a] = a;  // a root now, no longer an own symbol
            }
            changed = true;
            grew = grew || a < used;
          }
        }
      }
      work_.passes += 1;
      if (grew && won()) {
        return outcome::lossless;
      }
      if (!changed) {
        return outcome::lossy;
      }
    }
  }

  // Whether some component holds y and every column of `xs`.
  bool holds(attr y, std::span<const attr> xs) const {
    for (const row s : holders_[y]) {
      const auto cs = set(s);
      if (std::all_of(xs.begin(), xs.end(), [&](attr x) {
            return std::binary_search(cs.begin(), cs.end(), x);
          })) {
        return true;
      }
    }
    return false;
  }

  // Every column starts with its distinguished class (class number = column
  // number); only the cells of columns that dependencies use are stored.
  // Every row then gets a visit, which looks it up by the bundles its columns
  // lead to: the first checks come one row at a time, not all at once.
  void lay_out() {
    laid_out_ = true;
    classes_.resize(cols_);
    cells_.reset(count_.size(), cols_, dense_cells_);
    settled_.assign(bundles_.size(), filed_row{kNone, {}});
    changed_.resize(count_.size());
    fresh_.assign(count_.size(), true);
    queued_.assign(count_.size(), true);
    stamp_.assign(bundles_.size(), kNone);
    for (row r = 0; r < count_.size(); ++r) {
      dirty_.push_back(r);
    }
    const std::size_t rows = count_.size();
    const std::size_t cells = rows * cols_;
    words_ = (rows + 63) / 64;
    if (cells >= sweep_from_ && cells <= kSweepCells &&
        std::none_of(
            bundles_.at.begin(), bundles_.at.end(),
            [](const bundles::side_pair& p) { return p.nl >= kLong; })) {
      // The bits cost four words per 64 cells; they are laid down once
      // the chase has merged one cell per 64, so that a chase that merges
      // little never pays for them. (Bundles with a long left side count
      // each row's progress along it in visits, which sweeps would skip.)
      may_sweep_ = true;
      sweep_after_ =
          sweep_later_ == kSweepLater ? cols_ * words_ : sweep_later_;
    }
  }

  // The tableau as laid out: each component's columns distinguished.
  void hold() {
    std::vector<bool> used(cols_, false);
    for (const attr c : bundles_.arena) {
      used[c] = true;
    }
    for (attr c = 0; c < cols_; ++c) {
      if (used[c]) {
        for (const row r : holders_[c]) {
          put(r, c, c);
        }
      }
    }
  }

  // The columns where row r changed since its last visit lead to the bundles
  // to look it up by; each bundle once per visit. A first visit takes every
  // column the row stores.
  void visit(row r) {
    queued_[r] = false;
    ++visits_;
    std::vector<std::uint32_t> changed;
    changed.swap(changed_[r]);
    if (fresh_[r]) {
      fresh_[r] = false;
      changed.clear();
      for (const attr c : stored(r)) {
        changed.push_back(c | kFresh);
      }
    }
    // The long bundle last met in this visit and its progress: a row that
    // gains many columns of one long left side looks it up once.
    std::uint32_t last = kNone;
    std::uint32_t k = 0;
    for (const std::uint32_t e : changed) {
      const attr c = e & ~kFresh;
      const bool gained = (e & kFresh) != 0;
      if (sweeping_ && distinguished(cell(r, c))) {
        continue;  // the sweeps apply the bundles reading c to r (see `sweep`)
      }
      each_bundle(r, c, [&](std::uint32_t d) {
        if (long_[d]) {
          if (d != last) {
            std::uint32_t& index = progress_of_[at(d, r)];
            if (index == kNone) {
              index = static_cast<std::uint32_t>(progress_.size());
              progress_.push_back({missing(r, d), visits_});
            }
            last = d;
            k = index;
          }
          if (gained && progress_[k].since != visits_) {
            --progress_[k].missing;
          }
          if (progress_[k].missing != 0) {
            return;
          }
        }
        if (stamp_[d] != visits_) {
          stamp_[d] = visits_;
          check(r, d);
        }
      });
    }
    changed.clear();
    if (changed_[r].empty()) {
      changed.swap(changed_[r]);  // keep the storage
    }
  }

  // The columns whose cells row r stores in its row: while sweeping, not
  // those kept in bits alone (see `cell`), which a visit passes over.
  std::vector<attr> stored(row r) const {
    std::vector<attr> out;
    if (!cells_.dense(r)) {
      cells_.each_column(r, [&](attr c) { out.push_back(c); });
      return out;
    }
    for (attr c = 0; c < cols_; ++c) {
      if (cells_.get(r, c) != kNone) {
        out.push_back(c);
      }
    }
    return out;
  }

  std::uint32_t missing(row r, std::uint32_t d) const {
    const auto lhs = bundles_.lhs(d);
    return static_cast<std::uint32_t>(std::count_if(
        lhs.begin(), lhs.end(), [&](attr c) { return cell(r, c) == kNone; }));
  }

  // Calls f(d) for each bundle d filed under (c, x) for a column x that row r
  // stores, or for every bundle reading c when r stores most columns: then
  // reading the partners' cells first would only repeat what `check` reads.
  template <class F>
  void each_bundle(row r, attr c, F&& f) const {
    const std::uint32_t g0 = groups_[c];
    const std::uint32_t g1 = groups_[c + 1];
    auto group = [&](std::uint32_t g) {
      for (std::uint32_t i = group_at_[g]; i < group_at_[g + 1]; ++i) {
        f(readers_.items[i]);
      }
    };
    if (2 * cells_.count(r) > cols_) {
      for (std::uint32_t i = group_at_[g0]; i < group_at_[g1]; ++i) {
        f(readers_.items[i]);
      }
      return;
    }
    // While sweeping, a row's table lacks the cells that live in bits alone
    // (see `cell`): the groups are tried one by one.
    const std::size_t mine =
        cells_.dense(r) || sweeping_ ? cells_.cols() : cells_.count(r);
    if (g1 - g0 <= mine) {
      for (std::uint32_t g = g0; g < g1; ++g) {
        if (cell(r, group_with_[g]) != kNone) {
          group(g);
        }
      }
      return;
    }
    auto partner = [&](attr x) {
      const std::uint32_t g = pairs_.get(at(c, x));
      if (g != kNone) {
        group(g);
      }
    };
    if (!cells_.dense(r)) {
      // `group` may store cells of other rows only, so r's table holds.
      cells_.each_column(r, partner);
      return;
    }
    for (attr x = 0; x < cols_; ++x) {
      if (cell(r, x) != kNone) {
        partner(x);
      }
    }
  }

  // Looks row r up by bundle d and the classes of its left side; a row
  // already filed under the same classes agrees with r, so their right sides
  // are equated.
  void check(row r, std::uint32_t d) {
    const auto lhs = bundles_.lhs(d);
    if (!long_[d] && std::any_of(lhs.begin(), lhs.end(),
                                 [&](attr c) { return cell(r, c) == kNone; })) {
      return;  // an own symbol: the row agrees with no other row
    }
    ++work_.lookups;
    filed_row* e = file(r, d);
    if (e == nullptr || e->who == r) {
      return;
    }
    const auto rhs = bundles_.rhs(d);
    for (std::size_t k = 0; k < rhs.size(); ++k) {
      const attr c = rhs[k];
      const item_id mine = cell(r, c);
      if (k < kInline && mine != kNone && e->hints[k] == mine) {
        continue;  // the filed row still holds this class (see `file`)
      }
      const item_id theirs = cell(e->who, c);
      if (k < kInline) {
        e->hints[k] = theirs;
      }
      if (theirs == kNone || theirs != mine) {
        merges_.push_back(pending{e->who, r, c});
      }
    }
  }

  // One more class k into the hash h of a left side's classes.
  static std::uint64_t mixed(std::uint64_t h, item_id k) {
    h = (h ^ k) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 31);
  }

  // A hash of bundle d and the classes row r holds on its left side.
  std::uint64_t signature(row r, std::uint32_t d) const {
    std::uint64_t h = d;
    for (const attr c : bundles_.lhs(d)) {
      h = mixed(h, cell(r, c));
    }
    return h;
  }

  bool same_classes(row a, row b, std::uint32_t d) const {
    const auto lhs = bundles_.lhs(d);
    return std::all_of(lhs.begin(), lhs.end(),
                       [&](attr c) { return cell(a, c) == cell(b, c); });
  }

  // Files row r under bundle d and its left side's classes, and returns the
  // entry of the row filed there before it (or of r), or null when r is the
  // first. One
  // table holds every filing, by its signature: an entry whose row has since
  // moved on no longer matches any row's classes, and is dropped when the
  // table next grows. A short left side's classes are kept in the entry
  // itself: a cell only ever changes class when its class is merged away,
  // and a class merged away never comes back, so an entry whose classes are
  // r's (which are all alive) still holds for its row, which need not be
  // read. For the same reason the entry keeps, as hints, classes the filed
  // row held on the first columns of the right side: a hint equal to r's
  // class is still the filed row's class there, so agreeing right sides
  // are found without reading the filed row, which seldom lies in cache.
  struct filed_row;
  filed_row* file(row r, std::uint32_t d) {
    if (2 * (filings_used_ + 1) > filings_.size()) {
      refile();
    }
    const auto lhs = bundles_.lhs(d);
    const bool inline_classes = lhs.size() <= kInline;
    std::array<item_id, kInline> mine{};
    std::uint64_t h = d;  // signature(r, d), from the classes read once
    bool settled = true;
    for (std::size_t k = 0; k < lhs.size(); ++k) {
      const item_id x = cell(r, lhs[k]);
      settled = settled && x == lhs[k];
      h = mixed(h, x);
      if (k < kInline) {
        mine[k] = x;
      }
    }
    if (settled) {
      // Every class is its column's distinguished one, whose number is the
      // column's: one key per bundle, and the one most looked up, kept out of
      // the table in an entry of its own.
      filed_row& e = settled_[d];
      if (e.who != kNone) {
        return &e;
      }
      e = filed_row{r, hinted(r, d)};
      return nullptr;
    }
    const std::size_t mask = filings_.size() - 1;
    for (std::size_t i = (h * 0x9E3779B97F4A7C15ULL) >> shift_;;
         i = (i + 1) & mask) {
      filing& e = filings_[i];
      if (e.bundle == kNone) {
        e = filing{h, d, mine, {r, hinted(r, d)}};
        ++filings_used_;
        return nullptr;
      }
      if (e.hash == h && e.bundle == d &&
          (inline_classes
               ? e.classes == mine
               : e.filed.who == r || same_classes(e.filed.who, r, d))) {
        return &e.filed;
      }
    }
  }

  // Row r's classes on the first columns of bundle d's right side.
  std::array<item_id, kInline> hinted(row r, std::uint32_t d) const {
    std::array<item_id, kInline> out{kNone, kNone, kNone};
    const auto rhs = bundles_.rhs(d);
    for (std::size_t k = 0; k < std::min(rhs.size(), kInline); ++k) {
      out[k] = cell(r, rhs[k]);
    }
    return out;
  }

  // Rebuilds the filings, keeping those whose row still holds the classes
  // it was filed under, in a table at most a quarter full.
  void refile() {
    std::vector<filing> old;
    old.swap(filings_);
    std::size_t live = 0;
    for (filing& e : old) {
      if (e.bundle != kNone && signature(e.filed.who, e.bundle) != e.hash) {
        e.bundle = kNone;
      }
      live += e.bundle != kNone ? 1U : 0U;
    }
    std::size_t size = 16;
    while (size < 4 * (live + 1)) {
      size *= 2;
    }
    filings_.assign(size, filing{0, kNone, {}, {kNone, {}}});
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(size));
    filings_used_ = live;
    for (const filing& e : old) {
      if (e.bundle == kNone) {
        continue;
      }
      for (std::size_t i = (e.hash * 0x9E3779B97F4A7C15ULL) >> shift_;;
           i = (i + 1) & (size - 1)) {
        if (filings_[i].bundle == kNone) {
          filings_[i] = e;
          break;
        }
      }
    }
  }

  // Row r's cell in column c changed to class k; `gained` when it was r's
  // own symbol. While sweeping, a cell turned distinguished waits for the
  // next sweep instead of a visit.
  void changed(row r, attr c, item_id k, bool gained) {
    if (sweeping_ && distinguished(k)) {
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

  // Lays down the bits of the cells stored so far; from now on, a cell that
  // turns distinguished waits for a sweep.
  void start_sweeping() {
    sweeping_ = true;
    bits_.assign(cols_ * words_, {});
    touched_.resize(cols_);
    taken_.resize(cols_);
    word_seen_.assign(words_, kNone);
    bundle_seen_.assign(bundles_.size(), kNone);
    for (row r = 0; r < count_.size(); ++r) {
      for (const attr c : stored(r)) {
        mark(r, c, cells_.get(r, c));
      }
    }
    // The first sweep takes every distinguished cell as new: from now on a
    // visit passes over a row's distinguished cells, so the sweeps must
    // have met all of them.
    for (attr c = 0; c < cols_; ++c) {
      for (std::uint32_t w = 0; w < words_; ++w) {
        if (bits(c)[w].plain != 0) {
          bits(c)[w].news = bits(c)[w].plain;
          touched_[c].push_back(w);
        }
      }
      if (!touched_[c].empty()) {
        touched_cols_.push_back(c);
      }
    }
  }

  // Stores cell (r, c) with class k, and its bits while sweeping. A cell
  // that turns distinguished while sweeping lives in its bits alone (see
  // `cell`): most merges of a filling tableau are such, and a word of bits
  // takes 64 of them where the rows lie far apart.
  void put(row r, attr c, item_id k) {
    if (!sweeping_ || !distinguished(k)) {
      cells_.set(r, c, k);
    }
    if (sweeping_) {
      mark(r, c, k);
    }
  }

  // The class of cell (r, c), kNone for r's own symbol. While sweeping, the
  // bits answer first: a distinguished cell may be stored in them alone,
  // and a cell not stored there is r's own symbol. Only a cell of another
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

  // Applies the bundles to the rows whose cells turned distinguished since the
  // last sweep: each bundle that reads such a column, over the words of rows
  // that changed there. A row whose left side is all distinguished agrees
  // with the bundle's settled row (see `file`); where that row's right-side
  // cell is distinguished, the rows whose cell already is need nothing, and
  // a word of 64 rows is passed over at once. Rows that hold the left side
  // with other classes are looked up one by one, as a visit would.
  void sweep() {
    if (!in_sweep_) {
      // The sweep takes the changed words as its own, so that cells that
      // turn distinguished while it pauses wait for the next sweep.
      ++work_.sweeps;
      in_sweep_ = true;
      sweep_cols_.swap(touched_cols_);
      touched_cols_.clear();
      sweep_bundles_.clear();
      sweep_next_ = 0;
      ++sweeps_;
      for (const attr c : sweep_cols_) {
        taken_[c].swap(touched_[c]);
        touched_[c].clear();
        for (const std::uint32_t w : taken_[c]) {
          bits(c)[w].taken = bits(c)[w].news;
          bits(c)[w].news = 0;
        }
        for (const std::uint32_t d : readers_[c]) {
          if (bundle_seen_[d] != sweeps_) {
            bundle_seen_[d] = sweeps_;
            sweep_bundles_.push_back(d);
          }
        }
      }
    }
    while (sweep_next_ < sweep_bundles_.size()) {
      const std::uint32_t d = sweep_bundles_[sweep_next_++];
      ++turn_;
      for (const attr x : bundles_.lhs(d)) {
        for (const std::uint32_t w : taken_[x]) {
          if (word_seen_[w] != turn_) {
            word_seen_[w] = turn_;
            apply(d, w);
          }
        }
      }
      // A sweep over a filling tableau may send millions of merges: it
      // pauses for them to be done once they fill a few megabytes.
      if (batches_.size() >= sweep_pause_) {
        return;
      }
    }
    for (const attr c : sweep_cols_) {
      for (const std::uint32_t w : taken_[c]) {
        bits(c)[w].taken = 0;
      }
      taken_[c].clear();
    }
    sweep_cols_.clear();
    in_sweep_ = false;
  }

  // Bundle d over the rows of word w (see `sweep`).
  void apply(std::uint32_t d, std::uint32_t w) {
    std::uint64_t fresh = 0;
    std::uint64_t held = ~std::uint64_t{0};
    std::uint64_t plain = ~std::uint64_t{0};
    for (const attr x : bundles_.lhs(d)) {
      const word_bits& b = bits(x)[w];
      fresh |= b.taken;
      held &= b.stored;
      plain &= b.plain;
    }
    const std::uint64_t found = fresh & held;
    // Calls f with each row of a set of word w.
    auto each = [&](std::uint64_t set, auto&& f) {
      for (; set != 0; set &= set - 1) {
        f(row_of(w, set));
      }
    };
    each(found & ~plain, [&](row r) { check(r, d); });
    std::uint64_t settled = found & plain;
    if (settled == 0) {
      return;
    }
    if (settled_[d].who == kNone) {
      check(row_of(w, settled), d);
      settled &= settled - 1;
    }
    const row first = settled_[d].who;
    if (first / 64 == w) {
      settled &= ~(std::uint64_t{1} << (first % 64));
    }
    for (const attr y : bundles_.rhs(d)) {
      const item_id theirs = cell(first, y);
      const std::uint64_t plain_y = bits(y)[w].plain;
      if (theirs == y || (settled & plain_y) != 0) {
        // The rows' class there is, or is about to be, distinguished: the
        // rows already distinguished there need nothing, and the others
        // join a row that is, without being read.
        row anchor = first;
        if (theirs != y) {
          anchor = row_of(w, settled & plain_y);
          merges_.push_back(pending{anchor, first, y});
        }
        send(anchor, y, w, settled & ~plain_y);
        continue;
      }
      // Only a row that stores a cell there is read (see `cell`).
      each(settled & bits(y)[w].stored, [&](row r) { cells_.prefetch(r, y); });
      std::uint64_t need = 0;
      each(settled, [&](row r) {
        if (theirs == kNone || cell(r, y) != theirs) {
          need |= std::uint64_t{1} << (r % 64);
        }
      });
      send(first, y, w, need);
    }
  }

  void send(row a, attr c, std::uint32_t w, std::uint64_t rows) {
    if (rows != 0) {
      batches_.push_back(batch{a, c, w, rows});
    }
  }

  // Row r's cell in column c has become distinguished.
  void gain(row r, attr c) {
    if (m_.held[c]) {
      won_ = won_ || ++count_[r] == m_.inside;
    }
  }

  // Cell (r, c) still holds r's own symbol and takes class k: the commonest
  // merge of all, which needs no class of its own.
  void join(row r, attr c, item_id k) {
    put(r, c, k);
    if (distinguished(k)) {
      gain(r, c);
    } else {
      classes_[k].rows.push_back(r);
    }
    changed(r, c, k, true);
  }

  // Equates the symbols of rows a and b in column c: the smaller class moves
  // into the larger, so a cell moves O(log n) times at most, except that a
  // column's distinguished class never moves (a cell moves into it once).
  // So a row keeps the class number of a distinguished cell, its column's
  // number, for good: the rows filed under an all-distinguished left side
  // stay filed (see `file`), and the distinguished classes need no list of
  // their rows.
  void merge(row a, row b, attr c) {
    item_id big = cell(a, c);
    item_id small = cell(b, c);
    if (big == small && big != kNone) {
      return;
    }
    ++work_.merges;
    if (big == kNone && small == kNone) {
      // Two own symbols: the earlier row's becomes a class of its own.
      big = static_cast<item_id>(classes_.size());
      classes_.emplace_back();
      join(a, c, big);
      join(b, c, big);
      return;
    }
    if (big == kNone || small == kNone) {
      join(big == kNone ? a : b, c, big == kNone ? small : big);
      return;
    }
    if (distinguished(small) ||
        (!distinguished(big) &&
         classes_[big].rows.size() < classes_[small].rows.size())) {
      std::swap(big, small);
    }
    std::vector<row> from;
    from.swap(classes_[small].rows);
    for (const row r : from) {
      put(r, c, big);
      if (distinguished(big)) {
        gain(r, c);
      }
      changed(r, c, big, false);
    }
    if (!distinguished(big)) {
      std::vector<row>& to = classes_[big].rows;
      to.insert(to.end(), from.begin(), from.end());
    }
  }

  static constexpr std::uint32_t kFresh = 0x80000000U;

  const model& m_;
  effort& work_;
  std::size_t dense_cells_;
  std::size_t pass_work_;
  std::size_t sweep_from_;
  std::size_t sweep_later_;
  std::size_t sweep_pause_;
  bool laid_out_ = false;
  std::size_t cols_ = 0;
  bundles bundles_;
  lists holders_;              // column -> the rows whose set holds it
  std::vector<bool> written_;  // column -> on some right side
  bool won_ = false;
  std::vector<std::size_t> count_;  // distinguished component columns per row
  std::vector<cell_class> classes_;
  row_cells cells_;
  // Who reads what (see `index`): readers_ lists each column's bundles, cut
  // into groups by partner column; groups_ holds each column's groups,
  // group_at_ where each group starts in readers_, group_with_ its partner.
  lists readers_;
  std::vector<std::uint32_t> groups_;  // column c's are [groups_[c], [c+1])
  std::vector<std::uint32_t> group_at_;
  std::vector<attr> group_with_;
  flat_map pairs_;  // (column, partner) -> group
  std::vector<bool> long_;
  flat_map progress_of_;  // (bundle, row) -> index in progress_
  std::vector<progress> progress_;
  // Rows filed by bundle and the classes of its left side (see `file`): the
  // row filed first, with hints of its classes on the first right-side
  // columns (or kNone).
  struct filed_row {
    row who;
    std::array<item_id, kInline> hints;
  };
  struct filing {
    std::uint64_t hash;
    std::uint32_t bundle;                  // kNone in an empty slot
    std::array<item_id, kInline> classes;  // of a left side this short, or 0
    filed_row filed;
  };
  std::vector<filing> filings_;
  std::size_t filings_used_ = 0;
  // Per bundle, the filing of rows whose left side is all distinguished, kept
  // apart from the table: they are the most looked-up of all.
  std::vector<filed_row> settled_;  // who is kNone while none is filed
  unsigned shift_ = 64;
  std::vector<pending> merges_;
  std::vector<batch> batches_;
  // The cursor of `next_of_batch`: a batch and the rows of it still ahead.
  bool ahead_set_ = false;
  std::size_t ahead_at_ = 0;
  std::uint64_t ahead_rows_ = 0;
  // Rows waiting for a visit, first come first served (a row visited late
  // has seen more of the merges before it, which files it under fewer
  // passing classes), and what changed in each since its last visit.
  std::vector<row> dirty_;
  std::size_t next_ = 0;
  std::vector<std::vector<std::uint32_t>> changed_;
  std::vector<bool> fresh_, queued_;
  std::vector<std::uint32_t>
      stamp_;  // bundle -> the visit that last checked it
  std::uint32_t visits_ = 0;
  // Sweeping (see `sweep`): per column, words of bits for each 64 rows,
  // side by side as a sweep reads them: rows whose cell turned
  // distinguished since the last sweep (news), rows that store a cell
  // (stored), rows whose cell is distinguished (plain), and the news the
  // sweep under way took (taken); the words whose news are not zero, by
  // column, and those columns.
  bool sweeping_ = false;
  bool may_sweep_ = false;
  bool in_sweep_ = false;        // a sweep has paused for its merges
  std::size_t sweep_after_ = 0;  // merges until sweeping starts
  std::size_t words_ = 0;
  std::vector<word_bits> bits_;
  std::vector<std::vector<std::uint32_t>> touched_;
  std::vector<attr> touched_cols_;
  // The sweep under way (see `in_sweep_`): its columns and their words, its
  // bundles, the next.
  std::vector<attr> sweep_cols_;
  std::vector<std::vector<std::uint32_t>> taken_;
  std::vector<std::uint32_t> sweep_bundles_;
  std::size_t sweep_next_ = 0;
  std::vector<std::uint32_t> word_seen_;  // word -> the bundle turn that met it
  std::vector<std::uint32_t> bundle_seen_;  // bundle -> the sweep that met it
  std::uint32_t sweeps_ = 0;
  std::uint32_t turn_ = 0;
};

}  // namespace

bool decide(const model& m, effort* work, const strategy& how) {
  effort local;
  return engine(m, work != nullptr ? *work : local, how).run();
}
