#include "trace.h"

#include <algorithm>
#include <set>
#include <utility>

#include "checks.h"

namespace {

item symbol(std::uint32_t item_code, std::size_t c) {
  const auto col = static_cast<std::int32_t>(c);
  return item_code == 0 ? item{item_kind::distinguished, -1, col}
                        : item{item_kind::own,
                               static_cast<std::int32_t>(item_code - 1), col};
}

// A row's item codes on a dependency's left side.
using key = std::vector<std::uint32_t>;

// A dependency as the chase uses it, with its rows grouped by the symbols of
// its left side.
struct chased_dep {
  std::size_t dep = 0;
  std::vector<std::uint32_t> lhs;  // its left columns, each once
  std::vector<std::uint32_t> rhs;  // its right columns not on the left: a
                                   // column on both sides never changes
  // The groups by their keys, a table of `probe`'s (input.h): group g's key
  // is keys[g * lhs.size(), (g + 1) * lhs.size()).
  std::vector<std::uint64_t> groups;
  std::vector<std::uint32_t> keys;
  std::vector<std::set<std::uint32_t>> members;  // rows of each group
  std::vector<std::uint32_t> joiners;  // rows whose left symbols changed
                                       // since it last ran
  bool filed = false;  // its first rows filed, which waits for its first run
};

class chaser {
 public:
  chaser(const model& m, std::size_t work)
      : m_(m),
        left_(work),
        out_{{},   {},
             0,    std::nullopt,
             true, trace_cells(m.comps.size(), m.order.size()),
             {}},
        uses_(m.order.size()),
        dist_(m.comps.size()),
        mark_(m.comps.size()) {
    trace_cells& cells = out_.cells;
    for (std::size_t r = 0; r < m.comps.size(); ++r) {
      for (const attr x : m.of(m.comps[r].set)) {
        const std::uint32_t c = index(m.colof[x]);
        cells.set(r, c, 0);
        occurrences(c, 0).push_back(static_cast<std::uint32_t>(r));
      }
      dist_[r] = m.comps[r].set.size;
    }
    for (std::size_t d = 0; d < m.deps.size(); ++d) {
      chased_dep u;
      u.dep = d;
      for (const attr x : m.of(m.deps[d].lhs)) {
        if (std::find(u.lhs.begin(), u.lhs.end(), index(m.colof[x])) ==
            u.lhs.end()) {
          u.lhs.push_back(index(m.colof[x]));
        }
      }
      for (const attr y : m.of(m.deps[d].rhs)) {
        if (std::find(u.lhs.begin(), u.lhs.end(), index(m.colof[y])) ==
            u.lhs.end()) {
          u.rhs.push_back(index(m.colof[y]));
        }
      }
      if (u.rhs.empty()) {
        continue;  // it can never change a cell
      }
      for (const std::uint32_t c : u.lhs) {
        uses_[c].push_back(chased_.size());
      }
      chased_.push_back(std::move(u));
    }
  }

  trace run() && {
    chase();
    for (std::uint32_t c = 0; c < m_.inside; ++c) {
      out_.holders.push_back(occurrences(c, 0));
    }
    return std::move(out_);
  }

 private:
  void chase() {
    if (const auto w = first_complete(); w.has_value()) {
      out_.winner = w;
      return;
    }
    for (std::size_t pass = 1;; ++pass) {
      out_.passes = pass;
      const std::size_t before = out_.steps.size();
      for (chased_dep& u : chased_) {
        if (fire(u, pass) || !out_.finished) {
          return;
        }
      }
      if (out_.steps.size() == before) {
        return;
      }
    }
  }

  std::optional<std::size_t> first_complete() const {
    for (std::size_t r = 0; r < dist_.size(); ++r) {
      if (dist_[r] == m_.inside) {
        return r;
      }
    }
    return std::nullopt;
  }

  // The rows holding symbol `item_code` in column c. An own symbol that was
  // never renamed into has no list: only its row holds it.
  std::vector<std::uint32_t>& occurrences(std::uint32_t c,
                                          std::uint32_t item_code) {
    std::uint32_t& at = lists_index_[(std::uint64_t{item_code} << 32) | c];
    if (at == flat_map::kAbsent) {
      at = static_cast<std::uint32_t>(lists_.size());
      lists_.emplace_back();
      if (item_code != 0) {
        lists_.back().push_back(item_code - 1);
      }
    }
    return lists_[at];
  }

  const key& key_of(const chased_dep& u, std::uint32_t r) {
    buffer_.clear();
    for (const std::uint32_t c : u.lhs) {
      buffer_.push_back(out_.cells.item_code(r, c));
    }
    return buffer_;
  }

  // The index of the group of row r's left symbols under `u`, made when new.
  std::uint32_t group_of(chased_dep& u, std::uint32_t r) {
    make_room(u.groups, u.members.size(),
              [&](std::uint32_t g) { return hash_of(key_at(u, g)); });
    const key& k = key_of(u, r);
    const std::size_t at = slot_of(u, k);
    if (u.groups[at] == kEmptySlot) {
      u.groups[at] = tagged(hash_of(k), u.members.size());
      u.keys.insert(u.keys.end(), k.begin(), k.end());
      u.members.emplace_back();
    }
    return static_cast<std::uint32_t>(u.groups[at]);
  }

  // Group g's key under `u`.
  static std::span<const std::uint32_t> key_at(const chased_dep& u,
                                               std::uint32_t g) {
    return {u.keys.data() + std::size_t{g} * u.lhs.size(), u.lhs.size()};
  }

  // The slot of key k's group in u's table, or the empty slot where it
  // would go (the table not empty).
  static std::size_t slot_of(const chased_dep& u, const key& k) {
    return probe(u.groups, hash_of(k), [&](std::uint32_t g) {
      const auto other = key_at(u, g);
      return std::equal(other.begin(), other.end(), k.begin(), k.end());
    });
  }

  // Whether the symbol of row r in column c may be held by another row too:
  // all but a row's own symbol that was never renamed into.
  [[nodiscard]] bool shared(std::uint32_t r, std::uint32_t c) const {
    const std::uint32_t item_code = out_.cells.item_code(r, c);
    return item_code != r + 1 ||
           lists_index_.get((std::uint64_t{item_code} << 32) | c) !=
               flat_map::kAbsent;
  }

  // Puts row r in its group under `u`, unless a symbol of its left side is
  // its alone (then it cannot agree with any row); true when it went in.
  bool enter(chased_dep& u, std::uint32_t r) {
    if (!std::all_of(u.lhs.begin(), u.lhs.end(),
                     [&](std::uint32_t c) { return shared(r, c); })) {
      return false;
    }
    u.members[group_of(u, r)].insert(r);
    return true;
  }

  // Takes row r out of its group under `u`, if it is in one.
  void leave(chased_dep& u, std::uint32_t r) {
    if (u.groups.empty()) {
      return;
    }
    const std::uint64_t e = u.groups[slot_of(u, key_of(u, r))];
    if (e != kEmptySlot) {
      u.members[static_cast<std::uint32_t>(e)].erase(r);
    }
  }

  // Takes `n` units of work; false (and the trace not finished) when they
  // are not there.
  bool spend(std::size_t n) {
    if (left_ < n) {
      left_ = 0;
      out_.finished = false;
      return false;
    }
    left_ -= n;
    return true;
  }

  // Files the rows of `u` before its first run. At first only distinguished
  // symbols are shared by rows: only the rows distinguished on the whole left
  // side can agree with another. The rows whose left symbols changed since
  // are filed already, as every change files its rows again.
  bool file(chased_dep& u) {
    u.filed = true;
    const std::vector<std::uint32_t>& first = occurrences(u.lhs.front(), 0);
    if (!spend(first.size())) {
      return false;
    }
    for (const std::uint32_t r : first) {
      if (enter(u, r)) {
        u.joiners.push_back(r);
      }
    }
    return true;
  }

  // Runs dependency `u` for pass `pass`; true when a row became all
  // distinguished.
  bool fire(chased_dep& u, std::size_t pass) {
    if (!u.filed && !file(u)) {
      return false;
    }
    if (u.joiners.empty() || !spend(u.joiners.size())) {
      return false;
    }
    // The groups that rows joined, each with those rows, in the order of the
    // group's first row: the order in which the pass-based chase meets them.
    ++stamp_;
    struct joined {
      std::uint32_t first, row, group;
    };
    std::vector<joined> found;
    for (const std::uint32_t r : u.joiners) {
      if (mark_[r] == stamp_) {
        continue;
      }
      mark_[r] = stamp_;
      const std::uint32_t g = group_of(u, r);
      if (u.members[g].size() > 1) {
        found.push_back({*u.members[g].begin(), r, g});
      }
    }
    u.joiners.clear();
    std::sort(found.begin(), found.end(), [](const joined& a, const joined& b) {
      return std::pair(a.first, a.row) < std::pair(b.first, b.row);
    });
    // Within a group, the rows that were there when the dependency last ran
    // still share one symbol in each right column, so only the first of them
    // can differ from the group's first row, besides the rows that joined.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t k = 0; k < found.size();) {
      const std::uint32_t first = found[k].first;
      std::vector<std::uint32_t> later;
      for (; k < found.size() && found[k].first == first; ++k) {
        later.push_back(found[k].row);
      }
      const std::set<std::uint32_t>& g = u.members[found[k - 1].group];
      const auto settled =
          std::find_if(g.begin(), g.end(),
                       [&](std::uint32_t r) { return mark_[r] != stamp_; });
      if (settled != g.end()) {
        // The settled rows share their right symbols: look at the next
        // one, which costs one row's right side.
        if (LOSSLESS_CHECKING != 0) {
          const auto next =
              std::find_if(std::next(settled), g.end(),
                           [&](std::uint32_t r) { return mark_[r] != stamp_; });
          for (const std::uint32_t c : u.rhs) {
            LOSSLESS_EXPECT(
                next == g.end() || out_.cells.item_code(*next, c) ==
                                       out_.cells.item_code(*settled, c),
                "the rows of a group settled since the "
                "dependency last ran share each right symbol");
          }
        }
        later.insert(std::upper_bound(later.begin(), later.end(), *settled),
                     *settled);
      }
      for (const std::uint32_t j : later) {
        if (j != first) {
          pairs.emplace_back(first, j);
        }
      }
      if (!spend(later.size() + 1)) {
        return false;
      }
    }
    for (const std::uint32_t c : u.rhs) {
      if (!spend(pairs.size())) {
        return false;
      }
      for (const auto& [i, j] : pairs) {
        if (out_.cells.item_code(i, c) != out_.cells.item_code(j, c) &&
            equate(u.dep, pass, c, i, j)) {
          return true;
        }
        if (!out_.finished) {
          return false;
        }
      }
    }
    return false;
  }

  // Equates the symbols of rows i < j in column c the chase's way and
  // records the step; true when a row became all distinguished. Out of
  // budget, it changes nothing.
  bool equate(std::size_t dep, std::size_t pass, std::uint32_t c,
              std::uint32_t i, std::uint32_t j) {
    trace_cells& cells = out_.cells;
    const std::uint32_t a = cells.item_code(i, c);
    const std::uint32_t b = cells.item_code(j, c);
    const bool keep_a = a == 0 || b != 0;
    const std::uint32_t to = keep_a ? a : b;
    const std::uint32_t from = keep_a ? b : a;
    const std::size_t count =
        shared(from - 1, c) ? occurrences(c, from).size() : 1;
    // Each row moved is taken out of and put back in the groups of every
    // dependency reading the column, and the row keeping its symbol may go
    // in too.
    if (!spend(1 + (count + 1) * (2 * uses_[c].size() + 1))) {
      return false;
    }
    // A row's own symbol held by it alone kept the row out of the groups
    // of the dependencies reading column c; now another row will hold it too.
    const bool was_alone = to != 0 && !shared(to - 1, c);
    // A symbol never renamed into is its row's alone: no list to look up.
    std::vector<std::uint32_t> moved =
        shared(from - 1, c) ? std::move(occurrences(c, from))
                            : std::vector<std::uint32_t>{from - 1};
    for (const std::size_t k : uses_[c]) {
      for (const std::uint32_t r : moved) {
        leave(chased_[k], r);
      }
    }
    for (const std::uint32_t r : moved) {
      LOSSLESS_EXPECT(cells.item_code(r, c) == from,
                      "the rows listed for a symbol hold it");
      cells.set(r, c, to);
    }
    std::vector<std::uint32_t>& into = occurrences(c, to);
    for (const std::size_t k : uses_[c]) {
      for (const std::uint32_t r : moved) {
        if (enter(chased_[k], r)) {
          chased_[k].joiners.push_back(r);
        }
      }
      if (was_alone && enter(chased_[k], to - 1)) {
        chased_[k].joiners.push_back(to - 1);
      }
    }
    into.insert(into.end(), moved.begin(), moved.end());
    std::sort(moved.begin(), moved.end());
    bool won = false;
    if (to == 0 && c < m_.inside) {
      for (const std::uint32_t r : moved) {
        LOSSLESS_EXPECT(dist_[r] < m_.inside,
                        "a row distinguished throughout gains no more");
        if (++dist_[r] == m_.inside && !won) {
          out_.winner = r;  // the rows are ascending: the first one
          won = true;
        }
      }
    }
    out_.steps.push_back(traced_step{
        pass,
        step{dep, i, j, c, merge{symbol(from, c), symbol(to, c), moved.size()}},
        out_.changed.size()});
    out_.changed.insert(out_.changed.end(), moved.begin(), moved.end());
    return won;
  }

  const model& m_;
  std::size_t left_;  // units of work still to spend
  trace out_;
  std::vector<chased_dep> chased_;
  std::vector<std::vector<std::size_t>> uses_;  // per column, the dependencies
                                                // whose left side holds it
  std::vector<std::vector<std::uint32_t>> lists_;
  flat_map lists_index_;             // (symbol, column) -> lists_ index
  std::vector<std::uint32_t> dist_;  // distinguished inside cells per row
  std::vector<std::uint64_t> mark_;  // rows marked in the current run
  std::uint64_t stamp_ = 0;
  key buffer_;
};

}  // namespace

trace_cells::trace_cells(std::size_t rows, std::size_t columns)
    : rows_(rows), columns_(columns) {
  if (dense()) {
    dense_.resize(rows * columns);
    for (std::size_t r = 0; r < rows; ++r) {
      std::fill_n(dense_.begin() + static_cast<std::ptrdiff_t>(r * columns),
                  columns, static_cast<std::uint32_t>(r + 1));
    }
  }
}

std::uint32_t trace_cells::item_code(std::size_t r, std::size_t c) const {
  if (dense()) {
    return dense_[r * columns_ + c];
  }
  const std::uint32_t v = sparse_.get((std::uint64_t{r} << 32) | c);
  return v == flat_map::kAbsent ? static_cast<std::uint32_t>(r + 1) : v;
}

item trace_cells::at(std::size_t r, std::size_t c) const {
  return symbol(item_code(r, c), c);
}

void trace_cells::set(std::size_t r, std::size_t c, std::uint32_t value) {
  if (dense()) {
    dense_[r * columns_ + c] = value;
  } else {
    sparse_[(std::uint64_t{r} << 32) | c] = value;
  }
}

trace follow(const model& m, std::size_t work) {
  return chaser(m, work).run();
}
