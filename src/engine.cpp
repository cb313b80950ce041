#include "engine.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <span>
#include <utility>

#include "flat_map.h"

namespace {

using row = std::uint32_t;
using cls = std::uint32_t;

// A class of symbols of one column known to be equal, with the rows that hold
// it. (The tableau's `item` is one symbol; a class stands for all of them.)
struct cell_class {
  column col;
  bool distinguished;
  std::vector<row> rows;
};

constexpr std::uint32_t kNone = flat_map::kAbsent;

// What the chase applies: dependencies with the same left side act as one
// rule with the union of their right sides; names of the left side on the
// right change nothing.
struct rule {
  std::vector<column> lhs, rhs;  // sorted, each once
};

std::vector<rule> group(const model& m) {
  std::map<std::vector<column>, std::size_t> index;
  std::vector<rule> out;
  for (const dep& d : m.deps) {
    const auto side = m.of(d.lhs);
    std::vector<column> lhs(side.begin(), side.end());
    std::sort(lhs.begin(), lhs.end());
    lhs.erase(std::unique(lhs.begin(), lhs.end()), lhs.end());
    const auto [it, fresh] = index.try_emplace(lhs, out.size());
    if (fresh) {
      out.push_back(rule{std::move(lhs), {}});
    }
    rule& g = out[it->second];
    for (const column c : m.of(d.rhs)) {
      if (!std::binary_search(g.lhs.begin(), g.lhs.end(), c)) {
        g.rhs.push_back(c);
      }
    }
  }
  for (rule& g : out) {
    std::sort(g.rhs.begin(), g.rhs.end());
    g.rhs.erase(std::unique(g.rhs.begin(), g.rhs.end()), g.rhs.end());
  }
  return out;
}

std::uint64_t at(std::uint32_t hi, std::uint32_t lo) {
  return (std::uint64_t{hi} << 32) | lo;
}

// The stored cells of the tableau, each holding its class. A row's cells live
// in one shared map until the row holds a quarter of the columns; then the row
// gets an array of its own, which is faster and at most four times the size.
class cell_store {
 public:
  void reset(std::size_t rows, std::size_t cols) {
    cols_ = cols;
    dense_.assign(rows, {});
    sparse_.assign(rows, {});
  }

  [[nodiscard]] cls get(row r, column c) const {
    return dense_[r].empty() ? map_.get(at(r, c)) : dense_[r][c];
  }

  // The cell's class, to read or set; kNone when the cell was not stored.
  cls& slot(row r, column c) {
    if (!dense_[r].empty()) {
      return dense_[r][c];
    }
    cls& k = map_[at(r, c)];
    if (k != kNone) {
      return k;
    }
    sparse_[r].push_back(c);
    if (4 * sparse_[r].size() <= cols_) {
      return k;
    }
    std::vector<cls>& cells = dense_[r];
    cells.assign(cols_, kNone);
    for (const column old : sparse_[r]) {
      cells[old] = map_.get(at(r, old));
    }
    std::vector<column>().swap(sparse_[r]);
    return cells[c];
  }

 private:
  std::size_t cols_ = 0;
  flat_map map_;
  std::vector<std::vector<column>> sparse_;  // columns stored in map_, per row
  std::vector<std::vector<cls>> dense_;      // per row, once it is dense
};

class engine {
 public:
  engine(const model& m, effort& work) : m_(m), work_(work) {
    for (const std::uint32_t first : m.rows) {
      sets_.push_back(m.of(m.comps[first].set));
    }
  }

  bool run() {
    const std::size_t rows = sets_.size();
    inside_ = m_.inside;
    count_.resize(rows);
    for (row r = 0; r < rows; ++r) {
      count_[r] = sets_[r].size();
      won_ = won_ || count_[r] == inside_;
    }
    if (won_ || rows == 0) {
      return won_;
    }
    deps_ = group(m_);
    if (!can_win()) {
      return false;
    }
    start();
    while (!won_ && (!merges_.empty() || !checks_.empty())) {
      if (!merges_.empty()) {
        const auto [a, b, c] = merges_.back();
        merges_.pop_back();
        merge(a, b, c);
      } else {
        const auto [r, d] = checks_.back();
        checks_.pop_back();
        check(r, d);
      }
    }
    return won_;
  }

 private:
  struct pending {
    row a, b;
    column col;
  };

  // A row can only become all distinguished if it already holds every
  // component column that no dependency has on its right side.
  bool can_win() const {
    std::vector<bool> written(m_.names.size(), false);
    for (const rule& d : deps_) {
      for (const column c : d.rhs) {
        written[c] = true;
      }
    }
    std::size_t needed = 0;
    for (column c = 0; c < m_.names.size(); ++c) {
      if (m_.held[c] && !written[c]) {
        ++needed;
      }
    }
    return std::any_of(sets_.begin(), sets_.end(), [&](const auto& cs) {
      return static_cast<std::size_t>(std::count_if(
                 cs.begin(), cs.end(),
                 [&](column c) { return !written[c]; })) == needed;
    });
  }

  // Every column starts with its distinguished class (class number = column
  // number); only the cells of columns that dependencies use are stored.
  void start() {
    const std::size_t cols = m_.names.size();
    classes_.reserve(cols);
    for (column c = 0; c < cols; ++c) {
      classes_.push_back(cell_class{c, true, {}});
    }
    readers_.resize(cols);
    cells_.reset(sets_.size(), cols);
    std::vector<bool> used(cols, false);
    for (std::size_t d = 0; d < deps_.size(); ++d) {
      for (const column c : deps_[d].lhs) {
        readers_[c].push_back(static_cast<std::uint32_t>(d));
        used[c] = true;
      }
      for (const column c : deps_[d].rhs) {
        used[c] = true;
      }
    }
    for (row r = 0; r < sets_.size(); ++r) {
      for (const column c : sets_[r]) {
        if (used[c]) {
          cells_.slot(r, c) = c;
          classes_[c].rows.push_back(r);
        }
      }
    }
    // A row can agree with another on a left side only where it holds every
    // column of it; the shortest list of such rows is enough to look through.
    filed_.assign(deps_.size(), kNone);
    for (std::size_t d = 0; d < deps_.size(); ++d) {
      const auto& lhs = deps_[d].lhs;
      const column rarest =
          *std::min_element(lhs.begin(), lhs.end(), [&](column a, column b) {
            return classes_[a].rows.size() < classes_[b].rows.size();
          });
      for (const row r : classes_[rarest].rows) {
        checks_.emplace_back(r, static_cast<std::uint32_t>(d));
      }
    }
  }

  // Looks row r up by dependency d and the classes of its left side; a row
  // already filed under the same classes agrees with r, so their right sides
  // are equated. The keys form a trie: node d is dependency d, and each class
  // of the left side leads from one node to the next. An entry whose row has
  // since moved on holds a class that no longer exists, so it is never found
  // again.
  void check(row r, std::uint32_t d) {
    ++work_.lookups;
    std::uint32_t node = d;
    for (const column c : deps_[d].lhs) {
      const cls k = cells_.get(r, c);
      if (k == kNone) {
        return;  // the row's own symbol: it agrees with no other row
      }
      std::uint32_t& next = trie_[at(node, k)];
      if (next == kNone) {
        next = static_cast<std::uint32_t>(filed_.size());
        filed_.push_back(kNone);
      }
      node = next;
    }
    const row other = filed_[node];
    if (other == kNone) {
      filed_[node] = r;
    } else if (other != r) {
      for (const column c : deps_[d].rhs) {
        const cls a = cells_.get(other, c);
        if (a == kNone || a != cells_.get(r, c)) {
          merges_.push_back(pending{other, r, c});
        }
      }
    }
  }

  void recheck(row r, column c) {
    for (const std::uint32_t d : readers_[c]) {
      checks_.emplace_back(r, d);
    }
  }

  // Row r's cell in column c has become distinguished.
  void gain(row r, column c) {
    if (m_.held[c]) {
      won_ = won_ || ++count_[r] == inside_;
    }
  }

  void distinguish(const std::vector<row>& rows, column c) {
    for (const row r : rows) {
      gain(r, c);
    }
  }

  // Cell (r, c) still holds r's own symbol and takes class k: the commonest
  // merge of all, which needs no class of its own.
  void join(row r, column c, cls k) {
    cells_.slot(r, c) = k;
    cell_class& to = classes_[k];
    to.rows.push_back(r);
    if (to.distinguished) {
      gain(r, c);
    }
    recheck(r, c);
  }

  // Equates the symbols of rows a and b in column c: the smaller class moves
  // into the larger, so a cell moves O(log n) times at most.
  void merge(row a, row b, column c) {
    cls big = cells_.get(a, c);
    cls small = cells_.get(b, c);
    if (big == small && big != kNone) {
      return;
    }
    ++work_.merges;
    if (big == kNone && small == kNone) {
      // Two own symbols: the earlier row's becomes a class of its own.
      big = static_cast<cls>(classes_.size());
      classes_.push_back(cell_class{c, false, {}});
      join(a, c, big);
      join(b, c, big);
      return;
    }
    if (big == kNone || small == kNone) {
      join(big == kNone ? a : b, c, big == kNone ? small : big);
      return;
    }
    if (classes_[big].rows.size() < classes_[small].rows.size()) {
      std::swap(big, small);
    }
    cell_class& to = classes_[big];
    cell_class& from = classes_[small];
    if (from.distinguished && !to.distinguished) {
      distinguish(to.rows, c);
      to.distinguished = true;
    } else if (to.distinguished && !from.distinguished) {
      distinguish(from.rows, c);
    }
    for (const row r : from.rows) {
      cells_.slot(r, c) = big;
      to.rows.push_back(r);
      recheck(r, c);
    }
    std::vector<row>().swap(from.rows);
  }

  const model& m_;
  effort& work_;
  std::vector<std::span<const column>> sets_;  // row -> its component's set
  std::vector<rule> deps_;
  std::size_t inside_ = 0;
  bool won_ = false;
  std::vector<std::size_t> count_;  // distinguished component columns per row
  std::vector<cell_class> classes_;
  cell_store cells_;
  std::vector<std::vector<std::uint32_t>> readers_;  // column -> dependencies
  flat_map trie_;           // (node, class) -> next node
  std::vector<row> filed_;  // node -> the row filed there, or kNone
  std::vector<pending> merges_;
  std::vector<std::pair<row, std::uint32_t>> checks_;
};

}  // namespace

bool decide(const model& m, effort* work) {
  effort local;
  return engine(m, work != nullptr ? *work : local).run();
}
