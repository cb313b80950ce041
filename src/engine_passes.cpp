// The plain passes over a small tableau (see `engine::passes`). They run
// after the shortcut and before lay-out: they read the input's tables and
// count_, and store no cell of the engine's until they hand over.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "engine_state.h"
#include "hash_table.h"

namespace fast_chase {

// The passes' own state: one flat union-find over the cells of the columns
// that bundles use ("used" columns, numbered 0 to used - 1 in their slot).
// A used column that every row's component holds is distinguished in every
// row from the start, and so it stays: it takes the slots from `width` on,
// and has no cells, as no row can disagree there or gain it.
//
// A node is a cell, and names its parent by row alone, as a parent always
// lies in the same column: up[r * width + s], for row r's cell in used
// column s < width, is kOwn while the cell still holds its row's own item (a
// root of its own, which no other cell points to), kDist when its parent is the
// column's distinguished item (a root kept in no cell), r itself for a
// root, and otherwise the row of another cell of the column, closer to the
// root. A Node of 16 bits holds a tableau of up to kNarrowRows rows, which
// halves the passes' memory against 32 bits a cell.
// sharing[s] counts the rows whose cell in used column s is not their own
// item; base[r] counts the components' columns row r holds outside the used
// ones that have cells.
template <class Node>
struct engine::flat_chase {
  static constexpr Node kOwn = static_cast<Node>(~Node{0});
  static constexpr Node kDist = static_cast<Node>(kOwn - 1);

  engine& e;
  std::vector<std::uint32_t> slot;  // column -> used column, or kNone
  std::size_t used = 0;
  // The used columns that have cells, the stride of a row in `up`. A
  // size_t, not a Node like the cells: the hot loops write cells, and only
  // a type those writes cannot alias stays in a register (long left sides
  // ran a sixth slower with it reloaded at every cell).
  std::size_t width = 0;
  std::size_t rows = 0;
  std::vector<Node> up;
  std::vector<std::uint32_t> sharing;
  std::vector<std::uint32_t> base;
  std::vector<std::uint32_t> held;  // used columns that components hold

  // Rows filed by the roots of a bundle's left side, a table of the
  // project's discipline (hash_table.h) kept here rather than in an
  // `open_table`: each bundle of a pass starts on an empty table without
  // clearing it, as a slot holds the bundle's turn in its high half (a slot
  // of another turn is empty) and in its low half a first row: the first
  // of the rows that agree on the left side, with its hash and its roots.
  struct first {
    row who;
    std::uint64_t hash;
  };
  std::vector<std::uint64_t> filed;
  unsigned shift = 64;
  std::vector<first> firsts;
  std::vector<Node> keys;   // the first rows' roots, one by one
  std::vector<Node> spare;  // storage for the roots of a row
  std::uint32_t turn = 0;

  flat_chase(engine& owner, std::vector<std::uint32_t> slots,
             std::size_t used_columns, std::size_t with_cells)
      : e(owner),
        slot(std::move(slots)),
        used(used_columns),
        width(with_cells),
        rows(owner.count_.size()) {}

  [[nodiscard]] std::size_t cells() const { return rows * width; }

  // Sets up the union-find with each component's cells distinguished. While
  // the passes run, the bundles' arena holds used columns, not attributes,
  // and the tables of who holds and who reads a column are dropped: on a
  // tableau of a few hundred rows and tens of thousands of columns they
  // would cost the passes a percent more than the plain chase's memory.
  void lay_out() {
    e.holders_ = lists{};
    e.readers_ = lists{};
    for (attr& c : e.bundles_.arena) {
      c = slot[c];
    }
    up.assign(cells(), kOwn);
    sharing.assign(used, 0);
    base.resize(rows);
    for (row r = 0; r < rows; ++r) {
      base[r] = static_cast<std::uint32_t>(e.count_[r]);
      for (const attr c : e.set(r)) {
        if (slot[c] != kNone) {
          ++sharing[slot[c]];
        }
        if (slot[c] < width) {
          up[cell(r, slot[c])] = kDist;
          --base[r];
        }
      }
    }
    for (attr c = 0; c < e.cols_; ++c) {
      if (e.m_.held[c] && slot[c] < width) {
        held.push_back(slot[c]);
      }
    }
    filed.assign(hash_table::size_for(rows), 0);
    shift = hash_table::shift_for(filed.size());
  }

  [[nodiscard]] std::span<const std::uint32_t> side(std::uint32_t from,
                                                    std::uint32_t n) const {
    return {e.bundles_.arena.data() + from, n};
  }

  [[nodiscard]] std::size_t cell(std::size_t r, std::uint32_t s) const {
    return r * width + s;
  }

  // The root of row x's cell in the column whose cells start at `col`, n
  // apart: a row, or kDist for the column's distinguished item, halving the
  // path on the way.
  static Node root(Node* col, std::size_t n, Node x) {
    return root_from(col, n, x, col[x * n]);
  }

  // The same, with p the cell's value, read already.
  static Node root_from(Node* col, std::size_t n, Node x, Node p) {
    for (;;) {
      if (p == x || p == kOwn) {
        return x;
      }
      if (p == kDist) {
        return kDist;
      }
      const Node g = col[p * n];  // p has a child, so it is not own
      if (g == p) {
        return p;
      }
      col[x * n] = g;
      if (g == kDist) {
        return kDist;
      }
      x = g;
      p = col[x * n];
    }
  }

  Node find(row r, std::uint32_t s) {
    return root(up.data() + s, width, static_cast<Node>(r));
  }

  // Whether some row is all distinguished.
  bool won() {
    for (row r = 0; r < rows; ++r) {
      std::size_t have = base[r];
      for (const std::uint32_t s : held) {
        have += find(r, s) == kDist ? 1U : 0U;
      }
      if (have == e.m_.inside) {
        return true;
      }
    }
    return false;
  }

  // Whether `key` holds the roots from `theirs` on. A short left side in a
  // loop of its own: one of two names, compared for every row of a
  // staircase of 131,072 steps, spent a fifth of the passes' time in calls
  // to memcmp, which a long left side still takes the fastest way.
  static bool same(const std::vector<Node>& key, const Node* theirs) {
    if (key.size() > kInline) {
      return std::equal(key.begin(), key.end(), theirs);
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
      if (key[i] != theirs[i]) {
        return false;
      }
    }
    return true;
  }

  // The first row filed under the roots `key` (of hash h) of this turn's
  // bundle, with a left side of n columns; r itself when it is the first.
  row first_agreeing(row r, const std::vector<Node>& key, std::uint64_t h,
                     std::size_t n) {
    const std::size_t i = hash_table::probe(
        filed.size(), hash_table::home(h, shift), [&](std::size_t j) {
          if (filed[j] >> 32 != turn) {
            return true;
          }
          const auto f = static_cast<std::uint32_t>(filed[j]);
          return firsts[f].hash == h && same(key, keys.data() + f * n);
        });
    if (filed[i] >> 32 == turn) {
      return firsts[static_cast<std::uint32_t>(filed[i])].who;
    }
    filed[i] = at(turn, static_cast<std::uint32_t>(firsts.size()));
    firsts.push_back({r, h});
    keys.insert(keys.end(), key.begin(), key.end());
    return r;
  }

  // Equates the cells of rows x and y in used column s, whose cells start
  // at `col`, n apart: a union of the chase. Returns whether it changed
  // anything; `grew` is set when a cell joined a distinguished item.
  bool equate(Node* col, std::size_t n, Node x, Node y, std::uint32_t s,
              bool& grew) {
    bool a_own = col[x * n] == kOwn;
    bool b_own = col[y * n] == kOwn;
    sharing[s] += (a_own ? 1U : 0U) + (b_own ? 1U : 0U);
    Node a = a_own ? x : root(col, n, x);
    Node b = b_own ? y : root(col, n, y);
    if (a == b) {
      return false;
    }
    if (b == kDist) {
      std::swap(a, b);  // a column's distinguished item stays root
      std::swap(a_own, b_own);
    }
    col[b * n] = a;
    if (a_own) {
      col[a * n] = a;  // a root now, no longer an own item
    }
    grew = grew || a == kDist;
    return true;
  }

  // Bundle d over every row, in a turn of its own. Returns whether any
  // cell changed.
  bool pass_bundle(std::size_t d, bool& grew) {
    const auto& sides = e.bundles_.at[d];
    const auto lhs = side(sides.lhs, sides.nl);
    const auto rhs = side(sides.rhs, sides.nr);
    // The hot loops work on locals: the nodes through a pointer, the row's
    // roots in a vector of this call's, which the compiler keeps in
    // registers (members cost long left sides a tenth more).
    Node* const nodes = up.data();
    const std::size_t n = width;
    std::vector<Node> k;
    k.swap(spare);
    bool changed = false;
    ++turn;
    firsts.clear();
    keys.clear();
    // On a short left side, the roots of the last row looked up, and the
    // first row filed under them: rows that agree often come in runs.
    const bool short_side = lhs.size() <= kInline;
    std::array<Node, kInline> last{};
    row last_first = kNone;
    for (row r = 0; r < rows; ++r) {
      // The roots and their hash, unless the row holds an own item there
      // and agrees with none.
      const auto x = static_cast<Node>(r);
      const std::size_t at_row = r * n;
      k.clear();
      std::uint64_t h = lhs.size();
      bool open = true;
      for (const std::uint32_t c : lhs) {
        if (c >= n) {
          continue;  // distinguished in every row
        }
        const Node v = nodes[at_row + c];
        if (v == kOwn) {
          open = false;
          break;
        }
        k.push_back(root_from(nodes + c, n, x, v));
        h = hash_table::list_step(h, k.back());
      }
      if (!open) {
        continue;
      }
      row other = last_first;
      if (!short_side || other == kNone || !same(k, last.data())) {
        other = first_agreeing(r, k, hash_table::list_done(h), k.size());
        if (short_side) {
          std::copy(k.begin(), k.end(), last.begin());
          last_first = other;
        }
      }
      if (other == r) {
        continue;
      }
      const auto y = static_cast<Node>(other);
      for (const std::uint32_t s : rhs) {
        if (s < n) {
          changed = equate(nodes + s, n, y, x, s, grew) || changed;
        }
      }
    }
    k.swap(spare);
    return changed;
  }

  // Whether no two rows can agree on bundle d's left side yet: a column of
  // it is shared by fewer than two rows.
  [[nodiscard]] bool idle(std::size_t d) const {
    const auto& sides = e.bundles_.at[d];
    const auto lhs = side(sides.lhs, sides.nl);
    return std::any_of(lhs.begin(), lhs.end(),
                       [&](std::uint32_t c) { return sharing[c] < 2; });
  }

  // Out of budget, the chase proper goes on from here: every union so far
  // was a step of the chase, so its classes are where the chase stands.
  void hand_over() {
    e.lay_out();
    std::vector<attr> column_of(used);
    for (attr c = 0; c < e.cols_; ++c) {
      if (slot[c] != kNone) {
        column_of[slot[c]] = c;
      }
    }
    for (attr& c : e.bundles_.arena) {
      c = column_of[c];
    }
    e.build_holders();
    e.build_readers();
    // A root of used column s is kDist or the cell of some row there:
    // class_of[row of the root] is its class, for one column at a time.
    std::vector<item_id> class_of(rows, kNone);
    for (row r = 0; r < rows; ++r) {
      e.count_[r] = base[r];
    }
    for (auto s = static_cast<std::uint32_t>(width); s < used; ++s) {
      for (row r = 0; r < rows; ++r) {
        e.put(r, column_of[s], column_of[s]);
      }
    }
    for (std::uint32_t s = 0; s < width; ++s) {
      const attr c = column_of[s];
      std::fill(class_of.begin(), class_of.end(), kNone);
      for (row r = 0; r < rows; ++r) {
        if (up[cell(r, s)] == kOwn) {
          continue;
        }
        const Node root = find(r, s);
        item_id k = c;
        if (root != kDist) {
          item_id& known = class_of[root];
          if (known == kNone) {
            known = static_cast<item_id>(e.classes_.size());
            e.classes_.emplace_back();
          }
          k = known;
        } else if (e.m_.held[c]) {
          e.won_ = e.won_ || ++e.count_[r] == e.m_.inside;
        }
        e.put(r, c, k);
        if (k != c) {
          e.classes_[k].rows.push_back(r);
        }
      }
    }
  }

  // The passes from lay-out on, within `budget` cells read (see
  // `engine::passes`): the verdict, or undecided once handed over.
  outcome run(std::size_t budget) {
    lay_out();
    const bool checking = LOSSLESS_CHECKING != 0 || e.check_every_ != 0;
    for (;;) {
      bool changed = false;
      bool grew = false;
      for (std::size_t d = 0; d < e.bundles_.size(); ++d) {
        if (idle(d)) {
          continue;
        }
        const auto& sides = e.bundles_.at[d];
        const std::size_t cost = rows * (sides.nl + sides.nr + 1);
        if (cost > budget) {
          if (checking) {
            check();
          }
          hand_over();
          return outcome::undecided;
        }
        budget -= cost;
        changed = pass_bundle(d, grew) || changed;
      }
      e.work_.passes += 1;
      if (checking) {
        check();
      }
      if (grew && won()) {
        return outcome::lossless;
      }
      if (!changed) {
        return outcome::lossy;
      }
    }
  }

  // The union-find's invariants (see above), aborting on the first broken.
  void check() const {
    auto expect = [](bool ok, const char* what) {
      if (!ok) {
        broken(what, "the passes", 0);
      }
    };
    expect(rows <= kDist, "every row has a node of its own");
    std::vector<std::uint32_t> shared(used, static_cast<std::uint32_t>(rows));
    std::fill(shared.begin(),
              shared.begin() + static_cast<std::ptrdiff_t>(width), 0U);
    for (row r = 0; r < rows; ++r) {
      for (std::uint32_t s = 0; s < width; ++s) {
        if (up[cell(r, s)] == kOwn) {
          continue;
        }
        ++shared[s];
        // Follow the parents: each is a row's cell of column s, not an own
        // item, and the walk ends at a root within as many steps as there
        // are rows.
        std::size_t x = r;
        std::size_t steps = 0;
        for (Node p = up[cell(x, s)]; p != x && p != kDist;
             p = up[cell(x, s)]) {
          expect(p < rows, "a parent is a row of the tableau");
          x = p;
          expect(up[cell(x, s)] != kOwn,
                 "no cell points to a cell of an own item");
          expect(++steps <= rows, "parents lead to a root");
        }
      }
    }
    expect(shared == sharing, "sharing counts the cells that are not own");
  }
};

// About how many cells a pass could change, at most: each bundle's right
// side times the rows that may agree on its left side, taken as the fewest
// rows holding one of its columns, or every row for a column that a bundle
// may write to rows agreeing on its own left side. Reckoned from the input's
// tables alone, in time linear in the bundles.
std::size_t engine::filling() const {
  const std::size_t rows = count_.size();
  std::vector<bool> shared(cols_, false);  // may come to agree in 2 rows
  std::vector<std::uint32_t> lacking(bundles_.size());
  for (attr c = 0; c < cols_; ++c) {
    if (holders_.size(c) >= 2) {
      shared[c] = true;
    }
  }
  std::vector<std::uint32_t> ready;
  for (std::uint32_t d = 0; d < bundles_.size(); ++d) {
    const auto lhs = bundles_.lhs(d);
    lacking[d] = static_cast<std::uint32_t>(std::count_if(
        lhs.begin(), lhs.end(), [&](attr c) { return !shared[c]; }));
    if (lacking[d] == 0) {
      ready.push_back(d);
    }
  }
  std::vector<bool> written(cols_, false);
  while (!ready.empty()) {
    const std::uint32_t d = ready.back();
    ready.pop_back();
    for (const attr c : bundles_.rhs(d)) {
      if (written[c]) {
        continue;
      }
      written[c] = true;
      if (!shared[c]) {
        shared[c] = true;
        for (const std::uint32_t e : readers_[c]) {
          if (--lacking[e] == 0) {
            ready.push_back(e);
          }
        }
      }
    }
  }
  std::size_t fill = 0;
  for (std::uint32_t d = 0; d < bundles_.size(); ++d) {
    std::size_t agree = rows;
    for (const attr c : bundles_.lhs(d)) {
      agree = std::min(agree, written[c] ? rows : holders_.size(c));
    }
    fill += agree < 2 ? 0 : agree * bundles_.at[d].nr;
  }
  return fill;
}

// A small tableau is first chased the plain way: bundle after bundle over
// the rows, in passes, with one flat union-find over all its cells. Its
// cells fit in cache, and on shapes where a pass or two settles every
// cell (a long left side, a staircase of them), flat passes beat the
// bookkeeping that makes the chase proper fast on everything else. A bundle
// is passed over while a column of its left side is shared by fewer than
// two rows (the others hold own items there), and so is a row that holds
// an own item on the left side. Passes stop at the first all-distinguished
// row, at a pass that changes nothing (the chase's fixpoint), or before
// their work (cells read) would pass `pass_work_` times the tableau's
// cells; the chase proper then goes on from the classes they reached. A
// larger tableau, up to pass_cells_ (kPassCells), is passed over the same
// way where a pass is cheap and could fill a pass_fill_-th of it (see
// kPassFill and `filling`).
engine::outcome engine::passes() {
  // Used columns get slots in the order bundles use them, those every row
  // holds last (see `flat_chase`).
  const std::size_t rows = count_.size();
  std::vector<std::uint32_t> slot(cols_, kNone);  // column -> used column
  std::size_t used = 0;
  std::size_t width = 0;
  for (const bool everywhere : {false, true}) {
    for (const attr c : bundles_.arena) {
      if (slot[c] == kNone && (holders_.size(c) == rows) == everywhere) {
        slot[c] = static_cast<std::uint32_t>(used++);
      }
    }
    width = everywhere ? width : used;
  }
  const std::size_t cells = rows * used;
  if (used == 0 || cells > pass_cells_) {
    return outcome::undecided;
  }
  if (cells > dense_cells_) {
    // A larger tableau is passed over only where a whole pass is cheap and
    // fills enough of it (see kPassFill): a tableau that fills up through
    // many dependencies would spend the passes' budget inside their first
    // pass, and one where few cells change is the chase proper's, which
    // stores those alone.
    std::size_t pass = 0;
    for (const bundles::side_pair& sides : bundles_.at) {
      pass += rows * (sides.nl + sides.nr + 1);
    }
    if (2 * pass > pass_work_ * cells ||
        (pass_fill_ != 0 && filling() < cells / pass_fill_)) {
      return outcome::undecided;
    }
  }
  static_assert(kNarrowRows <= flat_chase<std::uint16_t>::kDist,
                "a row's number in 16 bits is neither kOwn nor kDist");
  if (rows <= std::min(narrow_rows_, kNarrowRows)) {
    flat_chase<std::uint16_t> flat(*this, std::move(slot), used, width);
    return flat.run(pass_work_ * cells);
  }
  flat_chase<std::uint32_t> flat(*this, std::move(slot), used, width);
  return flat.run(pass_work_ * cells);
}

}  // namespace fast_chase
