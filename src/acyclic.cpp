#include "acyclic.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The columns of each distinct component, ascending, by place in m.rows.
std::vector<std::vector<column>> component_columns(const model& m) {
  std::vector<std::vector<column>> out;
  out.reserve(m.rows.size());
  for (const std::uint32_t r : m.rows) {
    std::vector<column>& cols = out.emplace_back();
    for (const attr a : m.of(m.comps[r].set)) {
      cols.push_back(m.colof[a]);
    }
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
  }
  return out;
}

bool holds(const std::vector<column>& sorted, column c) {
  return std::binary_search(sorted.begin(), sorted.end(), c);
}

// A dependency for the basis: V ->> W by column numbers, W without repeats.
struct splitter {
  std::vector<std::uint32_t> lhs, rhs;
};

std::vector<std::uint32_t> columns_of(const model& m, slice side) {
  std::vector<std::uint32_t> out;
  for (const attr a : m.of(side)) {
    out.push_back(index(m.colof[a]));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Every dependency as a multivalued one, V -> W as V ->> A for each A of W,
// as basis.cpp splits them.
std::vector<splitter> splitters(const model& m) {
  std::vector<splitter> out;
  for (const dep& d : m.mvds) {
    out.push_back({columns_of(m, d.lhs), columns_of(m, d.rhs)});
  }
  for (const dep& d : m.deps) {
    const std::vector<std::uint32_t> lhs = columns_of(m, d.lhs);
    for (const std::uint32_t c : columns_of(m, d.rhs)) {
      out.push_back({lhs, {c}});
    }
  }
  return out;
}

// Beeri's refinement into the dependency basis of X: a block is split by
// V ->> W when V misses it and W cuts it, until no dependency splits one.
// Only the dependencies whose V lies in X can split the first block, all
// but X; a dependency that split nothing can split a block only once a
// block that V met, or that W cut, has been split: then the dependencies
// of the smaller half's columns, on either side, are tried again, and each
// column is in the smaller half a logarithmic number of times. A
// dependency's turn costs its own size (stamps say which blocks it has
// marked), and one refiner serves many X with the same tables.
class refiner {
 public:
  explicit refiner(const model& m)
      : deps_(splitters(m)),
        width_(m.order.size()),
        by_lhs_(width_),
        by_rhs_(width_),
        block_(width_, 0),
        place_(width_, 0),
        hit_(width_ + 1, 0),
        seen_(width_ + 1, 0),
        cut_(width_ + 1, 0),
        in_x_(deps_.size(), 0),
        queued_(deps_.size(), false) {
    for (std::uint32_t d = 0; d < deps_.size(); ++d) {
      for (const std::uint32_t c : deps_[d].lhs) {
        by_lhs_[c].push_back(d);
      }
      for (const std::uint32_t c : deps_[d].rhs) {
        by_rhs_[c].push_back(d);
      }
      if (deps_[d].lhs.empty()) {
        unconditional_.push_back(d);
      }
    }
  }

  // Refines every column outside `x` into the blocks of x's basis.
  void run(std::span<const column> x) {
    std::fill(block_.begin(), block_.end(), 0);
    for (const column c : x) {
      block_[index(c)] = kNone;
    }
    members_.assign(1, {});
    for (std::uint32_t c = 0; c < width_; ++c) {
      if (block_[c] == 0) {
        place_[c] = members_[0].size();
        members_[0].push_back(c);
      }
    }
    queue_ = unconditional_;
    std::vector<std::uint32_t> counted;
    for (const column c : x) {
      for (const std::uint32_t d : by_lhs_[index(c)]) {
        if (in_x_[d]++ == 0) {
          counted.push_back(d);
        }
      }
    }
    for (const std::uint32_t d : counted) {
      if (in_x_[d] == deps_[d].lhs.size()) {
        queue_.push_back(d);
      }
      in_x_[d] = 0;
    }
    for (const std::uint32_t d : queue_) {
      queued_[d] = true;
    }
    for (std::size_t next = 0; next < queue_.size(); ++next) {
      queued_[queue_[next]] = false;
      apply(deps_[queue_[next]]);
    }
    queue_.clear();
  }

  // The block of column c after `run`, kNone in X.
  [[nodiscard]] std::uint32_t block(std::uint32_t c) const { return block_[c]; }
  [[nodiscard]] const std::vector<std::vector<std::uint32_t>>& members() const {
    return members_;
  }

  // The blocks, each ascending, in the order of dependency_basis.
  [[nodiscard]] std::vector<std::vector<column>> blocks() const {
    std::vector<std::vector<column>> out;
    for (const std::vector<std::uint32_t>& b : members_) {
      if (!b.empty()) {
        out.push_back(sorted(b));
      }
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::vector<column> sorted(std::vector<std::uint32_t> b) {
    std::sort(b.begin(), b.end());
    std::vector<column> out;
    out.reserve(b.size());
    for (const std::uint32_t c : b) {
      out.push_back(column{c});
    }
    return out;
  }

 private:
  void wake(std::uint32_t c) {
    for (const auto* list : {&by_lhs_[c], &by_rhs_[c]}) {
      for (const std::uint32_t d : *list) {
        if (!queued_[d]) {
          queued_[d] = true;
          queue_.push_back(d);
        }
      }
    }
  }

  void apply(const splitter& d) {
    ++stamp_;
    for (const std::uint32_t c : d.lhs) {
      if (block_[c] != kNone) {
        hit_[block_[c]] = stamp_;
      }
    }
    touched_.clear();
    for (const std::uint32_t c : d.rhs) {
      const std::uint32_t b = block_[c];
      if (b == kNone || hit_[b] == stamp_) {
        continue;
      }
      if (seen_[b] != stamp_) {
        seen_[b] = stamp_;
        cut_[b] = 0;
        touched_.push_back(b);
      }
      ++cut_[b];
    }
    for (const std::uint32_t b : touched_) {
      if (cut_[b] == members_[b].size()) {
        continue;
      }
      // W's columns of b move to a new block.
      const auto made = static_cast<std::uint32_t>(members_.size());
      members_.emplace_back();
      for (const std::uint32_t c : d.rhs) {
        if (block_[c] != b) {
          continue;
        }
        std::vector<std::uint32_t>& from = members_[b];
        const std::uint32_t last = from.back();
        from[place_[c]] = last;
        place_[last] = place_[c];
        from.pop_back();
        block_[c] = made;
        place_[c] = members_[made].size();
        members_[made].push_back(c);
      }
      const std::uint32_t smaller =
          members_[made].size() <= members_[b].size() ? made : b;
      for (const std::uint32_t c : members_[smaller]) {
        wake(c);
      }
    }
  }

  std::vector<splitter> deps_;
  std::size_t width_;
  std::vector<std::vector<std::uint32_t>> by_lhs_, by_rhs_;  // per column
  std::vector<std::uint32_t> unconditional_;  // the dependencies with V empty
  std::vector<std::uint32_t> block_;          // per column
  std::vector<std::size_t> place_;            // per column, in its block
  std::vector<std::vector<std::uint32_t>> members_;  // per block
  std::vector<std::size_t> hit_, seen_, cut_;        // per block
  std::vector<std::size_t> in_x_;                    // per dependency
  std::vector<bool> queued_;                         // per dependency
  std::vector<std::uint32_t> queue_, touched_;
  std::size_t stamp_ = 0;
};

}  // namespace

std::vector<std::vector<column>> basis_blocks(const model& m,
                                              std::span<const column> x) {
  refiner r(m);
  r.run(x);
  return r.blocks();
}

std::optional<join_tree> join_tree_of(const model& m) {
  const std::size_t count = m.rows.size();
  if (count == 0) {
    return std::nullopt;
  }
  const std::vector<std::vector<column>> sets = component_columns(m);
  std::vector<std::vector<std::uint32_t>> with(m.inside);
  std::size_t widest = 0;
  for (std::uint32_t e = 0; e < count; ++e) {
    for (const column c : sets[e]) {
      with[index(c)].push_back(e);
    }
    widest = std::max(widest, sets[e].size());
  }
  // Maximum cardinality search: take next a component holding the most
  // names already numbered, then number its new names. The components are
  // acyclic exactly when, in that order, the numbered names of each lie in
  // one component taken before it, the one that numbered the latest of
  // them (Tarjan and Yannakakis): that component is its parent.
  std::vector<std::vector<std::uint32_t>> buckets(widest + 1);
  std::vector<std::size_t> seen(count, 0);
  std::vector<bool> taken(count, false);
  for (auto e = static_cast<std::uint32_t>(count); e-- > 0;) {
    buckets[0].push_back(e);
  }
  std::size_t top = 0;
  std::vector<std::uint32_t> numbered(m.inside, kNone);
  join_tree tree;
  tree.nodes.reserve(count);
  while (tree.nodes.size() < count) {
    while (buckets[top].empty()) {
      --top;
    }
    const std::uint32_t e = buckets[top].back();
    buckets[top].pop_back();
    if (taken[e] || seen[e] != top) {
      continue;
    }
    taken[e] = true;
    const auto t = static_cast<std::uint32_t>(tree.nodes.size());
    tree.nodes.push_back(e);
    for (const column c : sets[e]) {
      if (numbered[index(c)] != kNone) {
        continue;
      }
      numbered[index(c)] = t;
      for (const std::uint32_t f : with[index(c)]) {
        if (!taken[f]) {
          buckets[++seen[f]].push_back(f);
          top = std::max(top, seen[f]);
        }
      }
    }
  }
  tree.parent.assign(count, 0);
  for (std::uint32_t t = 1; t < count; ++t) {
    const std::vector<column>& set = sets[tree.nodes[t]];
    std::uint32_t latest = kNone;
    for (const column c : set) {
      const std::uint32_t n = numbered[index(c)];
      if (n < t && (latest == kNone || n > latest)) {
        latest = n;
      }
    }
    if (latest == kNone) {
      continue;  // nothing in common with those before: any parent will do
    }
    const std::vector<column>& up = sets[tree.nodes[latest]];
    for (const column c : set) {
      if (numbered[index(c)] < t && !holds(up, c)) {
        return std::nullopt;
      }
    }
    tree.parent[t] = latest;
  }
  return tree;
}

namespace {

// Where each name lies in a join tree: each name's home is the first node
// that holds it, the top of its connected part of the tree, so a name
// outside an edge's common names is on the child's side when its home is in
// the child's subtree. With the names in the order of their homes in a
// depth-first walk (`walked`), each subtree's are a run of them.
struct tree_walk {
  std::vector<std::uint32_t> enter, leave;  // per node, the walk's clock
  std::vector<std::uint32_t> home;          // per column of the components
  std::vector<std::uint32_t> walked;        // those columns, by their homes

  // The run of `walked` that node t's subtree holds.
  [[nodiscard]] std::pair<std::size_t, std::size_t> run(std::uint32_t t) const {
    const auto at = [&](std::uint32_t clock) {
      return static_cast<std::size_t>(
          std::lower_bound(walked.begin(), walked.end(), clock,
                           [&](std::uint32_t c, std::uint32_t e) {
                             return enter[home[c]] < e;
                           }) -
          walked.begin());
    };
    return {at(enter[t]), at(leave[t])};
  }
};

tree_walk walk_of(const model& m, const join_tree& tree,
                  const std::vector<std::vector<column>>& sets) {
  const std::size_t count = tree.nodes.size();
  std::vector<std::vector<std::uint32_t>> children(count);
  for (std::uint32_t t = 1; t < count; ++t) {
    children[tree.parent[t]].push_back(t);
  }
  tree_walk w{std::vector<std::uint32_t>(count, 0),
              std::vector<std::uint32_t>(count, 0),
              std::vector<std::uint32_t>(m.inside, kNone),
              std::vector<std::uint32_t>(m.inside)};
  std::vector<std::pair<std::uint32_t, std::size_t>> stack{{0, 0}};
  std::uint32_t clock = 0;
  w.enter[0] = clock++;
  while (!stack.empty()) {
    auto& [node, next] = stack.back();
    if (next < children[node].size()) {
      const std::uint32_t child = children[node][next++];
      w.enter[child] = clock++;
      stack.emplace_back(child, 0);
    } else {
      w.leave[node] = clock;
      stack.pop_back();
    }
  }
  for (std::uint32_t t = 0; t < count; ++t) {
    for (const column c : sets[tree.nodes[t]]) {
      if (w.home[index(c)] == kNone) {
        w.home[index(c)] = t;
      }
    }
  }
  for (std::uint32_t c = 0; c < m.inside; ++c) {
    w.walked[c] = c;
  }
  std::stable_sort(w.walked.begin(), w.walked.end(), [&](auto a, auto b) {
    return w.enter[w.home[a]] < w.enter[w.home[b]];
  });
  return w;
}

// The blocks of one basis, and which of them crosses an edge.
class crossings {
 public:
  crossings(const model& m, const refiner& basis)
      : basis_(basis),
        inside_of_(basis.members().size(), 0),
        on_side_(inside_of_.size(), 0),
        stamp_(inside_of_.size(), 0) {
    for (std::uint32_t c = 0; c < m.inside; ++c) {
      if (basis.block(c) != kNone) {
        ++inside_of_[basis.block(c)];
      }
    }
  }

  // A block with names of the components on both sides of the edge whose
  // child's side is walked[lo, hi), `common` names apart, or kNone. Only
  // the smaller side is looked at: a block crosses when some but not all of
  // its names in components lie there.
  std::uint32_t crossing(const std::vector<std::uint32_t>& walked,
                         std::size_t lo, std::size_t hi, std::size_t common) {
    const bool below = 2 * (hi - lo) <= walked.size() - common;
    const auto each = [&](auto&& f) {
      for (std::size_t i = below ? lo : 0; i < (below ? hi : walked.size());
           ++i) {
        if (!below && i == lo) {
          i = hi;
          if (i == walked.size()) {
            break;
          }
        }
        const std::uint32_t b = basis_.block(walked[i]);
        if (b != kNone && f(b)) {
          return b;
        }
      }
      return kNone;
    };
    ++now_;
    each([&](std::uint32_t b) {
      if (stamp_[b] != now_) {
        stamp_[b] = now_;
        on_side_[b] = 0;
      }
      ++on_side_[b];
      return false;
    });
    return each([&](std::uint32_t b) { return on_side_[b] < inside_of_[b]; });
  }

 private:
  const refiner& basis_;
  std::vector<std::size_t> inside_of_;  // per block: its names in components
  std::vector<std::size_t> on_side_, stamp_;
  std::size_t now_ = 0;
};

}  // namespace

std::optional<tree_verdict> decide_by_tree(const model& m) {
  const std::optional<join_tree> tree = join_tree_of(m);
  if (!tree.has_value()) {
    return std::nullopt;
  }
  const std::size_t count = tree->nodes.size();
  const std::vector<std::vector<column>> sets = component_columns(m);
  const tree_walk walk = walk_of(m, *tree, sets);
  // The edges by their common names, so that each basis is worked out once.
  std::vector<std::vector<column>> common(count);
  std::vector<std::uint32_t> edges;
  for (std::uint32_t t = 1; t < count; ++t) {
    const std::vector<column>& a = sets[tree->nodes[t]];
    const std::vector<column>& b = sets[tree->nodes[tree->parent[t]]];
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                          std::back_inserter(common[t]));
    edges.push_back(t);
  }
  std::stable_sort(edges.begin(), edges.end(),
                   [&](auto a, auto b) { return common[a] < common[b]; });
  refiner basis(m);
  std::optional<crossings> blocks;
  tree_verdict out;
  out.edges = count - 1;
  std::uint32_t failed = kNone;  // the first edge that fails
  for (std::size_t k = 0; k < edges.size(); ++k) {
    const std::uint32_t t = edges[k];
    if (k == 0 || common[t] != common[edges[k - 1]]) {
      basis.run(common[t]);
      blocks.emplace(m, basis);
    }
    if (t > failed) {
      continue;
    }
    const auto [lo, hi] = walk.run(t);
    const std::uint32_t b =
        blocks->crossing(walk.walked, lo, hi, common[t].size());
    if (b == kNone) {
      continue;
    }
    failed = t;
    out.lossless = false;
    out.child = m.rows[tree->nodes[t]];
    out.parent = m.rows[tree->nodes[tree->parent[t]]];
    out.common = common[t];
    out.block = refiner::sorted(basis.members()[b]);
    out.side = refiner::sorted(std::vector<std::uint32_t>(
        walk.walked.begin() + static_cast<std::ptrdiff_t>(lo),
        walk.walked.begin() + static_cast<std::ptrdiff_t>(hi)));
  }
  return out;
}

mvd_verdict decide_mvd(const model& m) {
  // A join dependency is a rule the join tree's dependencies do not hold:
  // with one, the chase decides.
  if (!m.joins.empty()) {
    return chase_mvd(m).verdict;
  }
  if (const std::optional<tree_verdict> tree = decide_by_tree(m)) {
    return tree->lossless ? mvd_verdict::lossless : mvd_verdict::lossy;
  }
  return chase_mvd(m).verdict;
}
